#pragma once

#include <string_view>

#include "engine/core/Ref.h"
#include "engine/data/Record.h"
#include "engine/ui/Button.h"
#include "engine/ui/GroupAlpha.h"
#include "foundation/MonoSingleton.h"

class SaveManager;

// The title screen ("Prefabs/UI/Novels/UITitlePanel"): Start, Continue and quit, and the group
// alpha the LeaveTitle command fades out. When created it becomes the instance and binds its
// buttons to the game manager, replacing whatever code bound before.
//
// Start over a saved game asks first (StartQuestion, through the UI's UIConfirmDialog); on yes,
// or with no progress saved, it is GameManager::StartGame. A stored record at chapter 0,
// section 0 (what a setting changed on a first run writes) holds no progress, and is not asked
// about. Outside the title (a second tap while the title
// fades out) it only raises the start request, as StartGame always does.
class UITitlePanel : public MonoSingleton<UITitlePanel> {
    STAGE_BEHAVIOUR(UITitlePanel, MonoSingleton<UITitlePanel>)

public:
    stage::Ref<stage::Button> Button_Start;
    // Shown while a save exists: decided at boot and whenever the title opens.
    stage::Ref<stage::Button> Button_Continue;
    // Quits.
    stage::Ref<stage::Button> Button_Over;
    // The whole panel, 0 to 1.
    stage::Ref<stage::GroupAlpha> Group;
    // What moves on the title (the beam, the lanterns, on authored tweens): active only while
    // the title can be seen, so a story playing under a faded-out title pays nothing for them,
    // and they start afresh each time the title comes back.
    stage::Ref<stage::SceneObject> Ambience;

    static constexpr std::string_view StartQuestion =
        "Start a new story? Your saved progress will be replaced.";

    // What the Start button does.
    static void OnStart();
    // Whether the stored record holds a place in the story that Start would replace: a chapter
    // or a section other than 0.
    static bool HasProgressToLose(SaveManager& save);

    STAGE_RECORD(UITitlePanel) {
        STAGE_ABOUT("the title screen: Start, Continue and quit");
        STAGE_FIELD(Button_Start, "starts the story from its beginning");
        STAGE_FIELD(Button_Continue, "continues from the save; shown only when one exists");
        STAGE_FIELD(Button_Over, "quits the game");
        STAGE_FIELD(Group, "the whole panel's alpha, which LeaveTitle fades out");
        STAGE_FIELD(Ambience, "the beam and lanterns, active only while the title can be seen");
    }

protected:
    void Initialize() override;
    // After the frame's tweens: the frame in which a fade reaches 0 is the last that moves them.
    void LateUpdate() override;

private:
    // While the title answers, Continue follows the store: the runner that entered the title
    // leaves the next section's checkpoint in the frame the title opens, and a story that had no
    // save before (one begun at a chapter break) then has one to go on from.
    void FollowTheSave();
};
