// The story panel's walking controls (the move and confirm buttons, and the keys that walk), on
// the game's real panel template, with a walking character made in code.
#include <gtest/gtest.h>

#include <optional>

#include "engine/ui/ScreenPoint.h"
#include "explore/CharacterControl.h"
#include "tests/story_ui/PanelWorld.h"

namespace panelworld {
namespace {

using EState = CharacterControl::EState;
using Button = UINovelsPanel::InputButtonState;

// The constructor's own frame lets the panel see the character in Move, so a test starts with the
// controls shown. Press and Lift run a frame themselves but Key does not, so a test that uses Key
// has to run frames before it reads a result.
struct WalkingWorld : PanelWorld {
    WalkingWorld() {
        stage::EventSystem::Of(scene);
        input = &stage::Input::Of(scene);
        character = &scene.CreateObject("Walker").AddBehaviour<CharacterControl>();
        character->State = EState::Move;
        Frames(1);
    }
    stage::SceneObject& Presenter() const { return *panel->PresenterPanel; }
    void Press(const stage::Ref<stage::Button>& button) {
        std::optional<stage::Vec2> at = stage::ScreenCenterOf(button->Object());
        ASSERT_TRUE(at);
        // Kept so that Lift releases at the very point that was touched. ASSERT_TRUE above leaves
        // only Press when it fails, so the test would then go on with nothing pressed and the old
        // point still here.
        _at = *at;
        input->Feed(stage::InputEvent::TouchDown(1, *at));
        Frames(1);
    }
    void Lift() {
        input->Feed(stage::InputEvent::TouchUp(1, _at));
        Frames(1);
    }
    void Key(const char* name, bool down) {
        stage::Key key = stage::Key::FromName(name);
        input->Feed(down ? stage::InputEvent::KeyDown(key) : stage::InputEvent::KeyUp(key));
    }

    stage::Input* input = nullptr;
    // Points at an object the scene owns, so it must not be used once a test has destroyed that
    // object.
    CharacterControl* character = nullptr;

private:
    stage::Vec2 _at;
};

// Each row runs in a world of its own, so no held button or input carries over. The first three
// rows vary the held button while all conditions are met; the last three each break one condition
// with Right still held.
TEST(UINovelsPanelWalkingTest, TheButtonsShowAndWalkOnlyWhileTheCharacterWalksAndNothingIsShown) {
    struct Case {
        const char* what;
        bool dialog, black;
        EState state;
        Button held;
        bool shown;
        float input;
    };
    // What the input is left at when the panel does not write it.
    const float kUnwritten = 7;
    const Case cases[] = {
        {"walking, right held", false, false, EState::Move, Button::Right, true, 1},
        {"walking, left held", false, false, EState::Move, Button::Left, true, -1},
        {"walking, none held", false, false, EState::Move, Button::None, true, 0},
        {"a dialog shown", true, false, EState::Move, Button::Right, false, kUnwritten},
        {"the black screen shown", false, true, EState::Move, Button::Right, false, kUnwritten},
        {"the character stopped", false, false, EState::Stop, Button::Right, false, kUnwritten},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WalkingWorld world;
        world.panel->IsDialogShow = c.dialog;
        world.panel->IsBlackShow = c.black;
        world.character->State = c.state;
        // Set after the constructor's frame, in which the panel may already have written the
        // input, so the value read below comes from the single frame that follows.
        world.character->MoveInput = kUnwritten;
        world.panel->CurrentButtonState = c.held;
        // The story runner's routine is the one that would move it; here nothing does.
        world.Frames(1);
        EXPECT_EQ(world.Presenter().ActiveSelf(), c.shown);
        EXPECT_EQ(world.character->MoveInput, c.input);
        // Hiding the controls also drops the held button: with a dialog shown, Right goes back to
        // None, so the character does not walk off by itself when the dialog closes.
        EXPECT_EQ(world.panel->CurrentButtonState, c.shown ? c.held : Button::None);
    }

    // Without a character they are hidden too.
    WalkingWorld world;
    ASSERT_TRUE(world.Presenter().ActiveSelf());
    world.scene.Destroy(world.character->Object());
    // Set after the character is gone, so the None expected below can only come from the panel
    // clearing it in the next frame.
    world.panel->CurrentButtonState = Button::Right;
    world.Frames(1);
    EXPECT_FALSE(world.Presenter().ActiveSelf());
    EXPECT_EQ(world.panel->CurrentButtonState, Button::None);
}

TEST(UINovelsPanelWalkingTest, HoldingAMoveButtonWalksUntilItIsLetGo) {
    WalkingWorld world;
    world.Press(world.panel->Button_RightMove);
    EXPECT_EQ(world.panel->CurrentButtonState, Button::Right);
    EXPECT_EQ(world.character->MoveInput, 1);
    // No new touch is fed in these 30 frames, so the input has to follow from the held state and
    // not from the moment of pressing.
    world.Frames(30);
    EXPECT_EQ(world.character->MoveInput, 1) << "held";
    world.Lift();
    EXPECT_EQ(world.panel->CurrentButtonState, Button::None);
    EXPECT_EQ(world.character->MoveInput, 0);

    world.Press(world.panel->Button_LeftMove);
    EXPECT_EQ(world.character->MoveInput, -1);
    // The left button's release leaves another button's state alone (a second finger, say).
    world.panel->CurrentButtonState = Button::Right;
    world.Lift();
    EXPECT_EQ(world.panel->CurrentButtonState, Button::Right);
    // The release above left Right in place, so it is cleared by hand before the next press.
    world.panel->CurrentButtonState = Button::None;

    world.Press(world.panel->Button_RightMove);
    world.panel->CurrentButtonState = Button::Left;
    world.Lift();
    EXPECT_EQ(world.panel->CurrentButtonState, Button::Left);
}

// Keys and the held button count together by direction: Right with A gives 0, the Left key against
// a held Right button gives 0, and D with a held Right button gives 1, not 2.
TEST(UINovelsPanelWalkingTest, TheArrowsAndADWalkExactlyWhenTheButtonsWould) {
    struct Case {
        // The second key may be null and is then skipped; the first must be set, as the trace
        // message and the dialog check use it without a test.
        const char* keys[2];
        Button held;
        float input;
    };
    const Case cases[] = {
        {{"Right", nullptr}, Button::None, 1}, {{"D", nullptr}, Button::None, 1},
        {{"Left", nullptr}, Button::None, -1}, {{"A", nullptr}, Button::None, -1},
        {{"Right", "A"}, Button::None, 0},     {{"Left", nullptr}, Button::Right, 0},
        {{"D", nullptr}, Button::Right, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.keys[0] << (c.keys[1] ? c.keys[1] : ""));
        WalkingWorld world;
        world.panel->CurrentButtonState = c.held;
        for (const char* key : c.keys)
            if (key) world.Key(key, true);
        world.Frames(3);
        EXPECT_EQ(world.character->MoveInput, c.input) << "held for three frames";
        for (const char* key : c.keys)
            if (key) world.Key(key, false);
        // This state was set by hand, so no touch release will clear it; in the rows that hold
        // Right the input would otherwise stay at 1 after the keys are up.
        world.panel->CurrentButtonState = Button::None;
        world.Frames(1);
        EXPECT_EQ(world.character->MoveInput, 0) << "let go";

        // Not while a dialog is shown.
        world.panel->IsDialogShow = true;
        // The panel does not write the input while a dialog is shown, so a value left by a failed
        // check above would stay and confuse this one.
        world.character->MoveInput = 0;
        world.Key(c.keys[0], true);
        world.Frames(2);
        EXPECT_EQ(world.character->MoveInput, 0);
    }
}

TEST(UINovelsPanelWalkingTest, TheConfirmButtonConfirmsToTheCharacterNotToTheStory) {
    WalkingWorld world;
    // Its exploration routine would take a confirmation with nothing touched back at once.
    world.runner->StopRoutine(world.character->Cor);
    world.Press(world.panel->Button_Confire);
    world.Lift();
    EXPECT_EQ(world.character->State, EState::Confire);
    EXPECT_FALSE(world.runner->IsAcceptConfirm);

    // Without a character it does nothing.
    world.character->State = EState::Move;
    world.Frames(1);
    ASSERT_TRUE(world.Presenter().ActiveSelf());
    world.scene.Destroy(world.character->Object());
    // No frame has run since the character was destroyed, so the panel has not yet hidden the
    // button when its centre is looked up.
    world.Press(world.panel->Button_Confire);
    world.Lift();
    EXPECT_FALSE(world.runner->IsAcceptConfirm);
}

}  // namespace
}  // namespace panelworld
