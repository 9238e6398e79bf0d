#pragma once

#include <string>

#include "engine/data/Record.h"
#include "engine/routine/Routine.h"
#include "explore/ISceneObject.h"
#include "story/INovelsSet.h"

// The story commands of story scenes and exploration. Like every command each is a plain
// authored record whose Run() reads its fields and never writes them; a command that needs
// something the game has not made (the story panel, a character, the scene switcher) skips that
// step and goes on.

// Blacks the screen out at once, replaces the current story scene with the template
// "EventScene/Scene_" + SceneId and hands the scene's timeline player to the story runner. The
// black screen stays; a later command lifts it. A template that loads nothing, or whose root has
// no StoryScenePrefab, is an error naming its path: no scene is current afterwards and the story
// goes on.
class LoadScene : public INovelsSet {
public:
    std::string SceneId;

    // "EventScene/Scene_" + SceneId.
    std::string TemplatePath() const;
    stage::Routine Run() const override;

    STAGE_RECORD(LoadScene, INovelsSet) {
        STAGE_ABOUT("blacks the screen out and loads the story scene EventScene/Scene_<SceneId>");
        STAGE_FIELD(SceneId, "the scene's id, the end of its template's path");
    }
};

// Fades to black over FadeTime seconds and destroys the current story scene. The black screen
// stays.
class LeaveScene : public INovelsSet {
public:
    float FadeTime = 0.5f;

    stage::Routine Run() const override;

    STAGE_RECORD(LeaveScene, INovelsSet) {
        STAGE_ABOUT("fades to black and removes the current story scene");
        STAGE_FIELD(FadeTime, "seconds the fade to black takes");
    }
};

// Plays the sprite animation AnimName on the story-scene character CharaKey (a key of the
// current story scene's CharaMap), then waits WaitTime seconds (whether or not there was such a
// character).
class CurrentControlPlayAnim : public INovelsSet {
public:
    std::string CharaKey;
    std::string AnimName;
    bool IsLoop = false;
    float WaitTime = 0;

    stage::Routine Run() const override;

    STAGE_RECORD(CurrentControlPlayAnim, INovelsSet) {
        STAGE_ABOUT("plays a sprite animation on a character of the story scene, then waits");
        STAGE_FIELD(CharaKey, "the character's key in the scene's CharaMap");
        STAGE_FIELD(AnimName, "the animation's Key");
        STAGE_FIELD(IsLoop, "the animation loops");
        STAGE_FIELD(WaitTime, "seconds waited after starting it; 0: none");
    }
};

// Makes Stage the current room (its camera the live one). With IsBlackFade the screen fades to
// black over FadeTime first and back afterwards, so the change is not seen.
class SetSceneStage : public INovelsSet {
public:
    bool IsBlackFade = false;
    float FadeTime = 0.5f;
    ESceneType Stage = ESceneType::None;

    stage::Routine Run() const override;

    STAGE_RECORD(SetSceneStage, INovelsSet) {
        STAGE_ABOUT("makes a room the current one, behind a fade to black if asked");
        STAGE_FIELD(IsBlackFade, "fades to black before the change and back after it");
        STAGE_FIELD(FadeTime, "seconds each fade takes");
        STAGE_FIELD(Stage, "the room");
    }
};

// Takes the character through the door it stands at, to its end.
class SetPlayerEnterDoor : public INovelsSet {
public:
    stage::Routine Run() const override;

    STAGE_RECORD(SetPlayerEnterDoor, INovelsSet) {
        STAGE_ABOUT("takes the character through the door it stands at");
    }
};

// Lets the player walk the character (IsActive) or stops it.
class SetCharaterControl : public INovelsSet {
public:
    bool IsActive = false;

    stage::Routine Run() const override;

    STAGE_RECORD(SetCharaterControl, INovelsSet) {
        STAGE_ABOUT("lets the player walk the character, or stops it");
        STAGE_FIELD(IsActive, "true: the player walks it; false: it stops");
    }
};

// Starts (IsActive) or ends exploration and lets the character walk or stops it. Off, inside a
// section an item runs, it is what ends a WaitCharaExploreOver.
class CharaExploreActive : public INovelsSet {
public:
    bool IsActive = false;

    stage::Routine Run() const override;

    STAGE_RECORD(CharaExploreActive, INovelsSet) {
        STAGE_ABOUT("starts or ends exploration");
        STAGE_FIELD(IsActive, "true starts exploring and lets the character walk; false ends it");
    }
};

// Hands the character to the player and waits, frame by frame, until exploration ends; then
// stops the character. It always waits at least one frame.
class WaitCharaExploreOver : public INovelsSet {
public:
    stage::Routine Run() const override;

    STAGE_RECORD(WaitCharaExploreOver, INovelsSet) {
        STAGE_ABOUT("hands the character to the player and waits until exploration ends");
    }
};

// Waits until the player has taken at least CheckCount confirm-type items (counted over the
// whole run). 0 ends at once.
class CheckItem : public INovelsSet {
public:
    int CheckCount = 0;

    stage::Routine Run() const override;

    STAGE_RECORD(CheckItem, INovelsSet) {
        STAGE_ABOUT("waits until the player has taken enough items");
        STAGE_FIELD(CheckCount, "items needed, counted over the whole run; 0: ends at once");
    }
};

// Adds the checks of story scenes and exploration to `novels lint`: every LoadScene names a
// template whose root carries a StoryScenePrefab, and the rooms, doors, items, sprite animations
// and characters of every template are whole (see RegisterExploreLintChecks).
void RegisterSceneLintChecks();
