#pragma once

// What the in-story menu asks of the game flow, which lies above it (the game manager
// implements it): the menu is part of the UI root's template, so every program that boots the
// UI knows its classes, and game flow, which starts stories and owns the settings panel, answers
// for the story and the settings. The menu finds it as the scene's behaviour that implements
// it; without one (a story scene opened on its own) the menu never shows over a story.
class StoryMenuHost {
public:
    virtual ~StoryMenuHost() = default;

    // The story is on screen (the story panel shown, the title hidden or faded out) and not on
    // its way back to the title.
    virtual bool IsStoryShown() const = 0;
    // Back to the title, keeping the save (GameManager::ReturnToTitle).
    virtual void ReturnToTitle() = 0;
    // The settings panel's body.
    virtual bool IsSettingsOpen() const = 0;
    virtual void ShowSettings(bool show) = 0;
};
