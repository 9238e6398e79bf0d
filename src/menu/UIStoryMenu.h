#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/data/Record.h"
#include "engine/ui/Button.h"
#include "menu/UIConfirmDialog.h"
#include "menu/UIHistoryPanel.h"

namespace stage {
class Input;
}
class StoryMenuHost;

// The in-story menu and the keyboard of the desktop ("Prefabs/UI/Menu/UIStoryMenu", which the UI
// root holds between the settings button and the settings panel, so the settings opened from
// it draw over it).
//
// Over the story it shows a menu button in the top right corner, beside the settings button;
// the button or Escape opens the menu: Resume, History, Settings, Back to title, Quit. Back to
// title and Quit ask first (UIConfirmDialog). While the menu, the history or a question is up
// over the story, the story is held: the global time scale is 0 (the one before is put back
// when the last of them closes), so no wait, typing, timeline or chase goes on behind it, and
// the story panel takes no key; the menu's own fade runs on unscaled time. The history opens
// from the menu, by the mouse wheel turned up over the story, and by a swipe down on it.
//
// The keys, everywhere (on the title too): Escape closes what is open, the topmost first (a
// question, the settings, the history, the menu), and over the story with nothing open opens
// the menu; Space and Enter press what has the keyboard's focus (the story panel confirms its
// line with them when nothing is open over it); Up and Down move the focus in the menu; F11 and
// Alt+Enter switch the window to and from full screen; Ctrl+Q asks to quit.
class UIStoryMenu : public stage::Behaviour {
    STAGE_BEHAVIOUR(UIStoryMenu, stage::Behaviour)

public:
    static constexpr std::string_view BackTitleQuestion =
        "Return to the title? Your progress since the last checkpoint is lost.";
    static constexpr std::string_view QuitQuestion =
        "Quit the game? Your progress since the last checkpoint is lost.";
    // On the title nothing is lost by quitting.
    static constexpr std::string_view QuitTitleQuestion = "Quit the game?";

    // The corner button that opens the menu, shown only over the story.
    stage::Ref<stage::Button> Button_Menu;
    // The menu's dim and card, hidden until opened; a GroupAlpha on it fades it in.
    stage::Ref<stage::SceneObject> Content;
    // The entries, top to bottom; each has a child "Focus" shown while the keyboard points at it.
    stage::Ref<stage::Button> Button_Resume;
    stage::Ref<stage::Button> Button_History;
    stage::Ref<stage::Button> Button_Settings;
    stage::Ref<stage::Button> Button_BackTitle;
    stage::Ref<stage::Button> Button_Quit;
    // The dim around the card: a tap on it resumes.
    stage::Ref<stage::Button> Button_Outside;
    stage::Ref<UIHistoryPanel> History;
    stage::Ref<UIConfirmDialog> Confirm;
    // Reference units a finger moves down over the story to open the history.
    float SwipeDistance = 150;
    // Unscaled seconds of the menu's fade in.
    float FadeTime = 0.15f;

    enum class OpenedBy { Pointer, Keyboard };
    void Open(OpenedBy by = OpenedBy::Pointer);
    void Close();
    bool IsOpen() const;
    // The menu's entries.
    void OpenHistory();
    void OpenSettings();
    void AskBackTitle();
    void AskQuit();

    // The story is on screen, as the game flow says (StoryMenuHost); never without it.
    bool IsStoryShown() const;
    // Something of the menu is up over the story, which is held.
    bool IsHolding() const;
    // The entry the keyboard points at (0 Resume ... 4 Quit).
    int FocusIndex() const { return _focus; }

    STAGE_RECORD(UIStoryMenu) {
        STAGE_ABOUT(
            "the in-story menu: Resume, History, Settings, Back to title and Quit, with the story "
            "paused while open");
        STAGE_FIELD(Button_Menu, "the corner button that opens the menu over the story");
        STAGE_FIELD(Content, "the menu card and its dim, hidden until opened");
        STAGE_FIELD(Button_Resume, "closes the menu and lets the story go on");
        STAGE_FIELD(Button_History, "opens the history");
        STAGE_FIELD(Button_Settings, "opens the settings panel");
        STAGE_FIELD(Button_BackTitle, "asks, then returns to the title (the save stays)");
        STAGE_FIELD(Button_Quit, "asks, then quits the game");
        STAGE_FIELD(Button_Outside, "the dim around the card: a tap on it resumes");
        STAGE_FIELD(History, "the history sheet");
        STAGE_FIELD(Confirm, "the card that asks before progress is lost");
        STAGE_FIELD(SwipeDistance,
                    "reference units a finger moves down over the story to open the history");
        STAGE_FIELD(FadeTime, "unscaled seconds of the menu's fade in");
    }

protected:
    void Awake() override;
    void Update() override;
    void LateUpdate() override;
    void OnDisable() override;

private:
    StoryMenuHost* Host() const;
    std::vector<stage::Button*> Entries() const;
    void ShowFocus(bool shown);
    bool SettingsOpen() const;
    void CloseSettings();
    // Escape: the topmost thing open closes, or the menu opens.
    void Back();
    void HandleKeys(const stage::Input& input);
    // The wheel and the swipe over the story.
    void HandleGestures(const stage::Input& input);
    // A point on the story itself: its confirm catcher is there, under nothing that swallows taps.
    bool OverStory(stage::Vec2 screenPoint);
    void BackToTitle();
    void ToggleFullscreen();
    // The time scale follows IsHolding.
    void UpdatePause();

    int _focus = 0;
    bool _focusShown = false;
    bool _paused = false;
    float _scaleBefore = 1;
    // Whether the settings were open at the end of the last frame: an Escape that closes them
    // (here or in the settings panel, whichever hears it first) closes nothing else.
    bool _settingsWereOpen = false;
    struct Swipe {
        int64_t Touch;
        stage::Vec2 From;
    };
    std::optional<Swipe> _swipe;
};
