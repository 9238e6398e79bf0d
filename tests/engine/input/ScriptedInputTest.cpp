#include "engine/input/ScriptedInput.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/app/App.h"
#include "tests/support/LogCapture.h"

namespace stage {
namespace {

constexpr double kScriptDt = 0.1;

class ScriptedInputTest : public ::testing::Test {
protected:
    // Installs the script; fails the test if it does not parse.
    void Play(const char* text) {
        std::vector<InputScriptError> errors;
        InputScript script = InputScript::Parse(text, errors);
        ASSERT_TRUE(errors.empty()) << errors[0].Describe("test");
        hooks.Warning = [this](std::string_view m) { warnings.emplace_back(m); };
        hooks.Shot = [this](std::string_view name) { shots.emplace_back(name); };
        hooks.Frame = [this](std::string_view name) { frames.emplace_back(name); };
        auto source = std::make_unique<ScriptedInput>(std::move(script), hooks);
        scripted = source.get();
        input.SetSource(std::move(source));
    }

    // An event of the program, as a story would report it between two frames.
    void Notify(std::string_view event, std::initializer_list<ScriptEventField> fields) {
        scripted->Notify(event, std::span<const ScriptEventField>(fields.begin(), fields.size()));
    }

    testsupport::LogCapture log;  // first, so that it hears the scene's last words
    Scene scene;
    Input& input = Input::Of(scene);
    ScriptHooks hooks;
    ScriptedInput* scripted = nullptr;
    std::vector<std::string> warnings, shots, frames;
};

TEST_F(ScriptedInputTest, ATapIsDownForExactlyOneFrame) {
    Play("0.25 tap 300 400\n");
    std::vector<int> counts;
    for (int frame = 0; frame < 5; ++frame) {
        scene.Frame(kScriptDt);
        counts.push_back(input.TouchCount());
        if (input.TouchCount() == 1) {
            EXPECT_EQ(input.GetTouch(0).Phase, TouchPhase::Began);
        }
    }
    // Frame 3 is the first whose clock (0.3) has reached 0.25.
    EXPECT_EQ(counts, (std::vector<int>{0, 0, 1, 0, 0}));
}

TEST_F(ScriptedInputTest, TwoTapsInOneFrameAreTwoFingers) {
    Play("0 tap 1 1\n0 tap 2 2\n");
    scene.Frame(kScriptDt);
    EXPECT_EQ(input.TouchCount(), 2);
    scene.Frame(kScriptDt);
    EXPECT_EQ(input.TouchCount(), 0);
}

TEST_F(ScriptedInputTest, DownMoveUpDragsOneFinger) {
    Play("0.05 down 10 10\n0.15 move 20 10\n0.25 move 30 15\n0.35 up\n");
    scene.Frame(kScriptDt);
    ASSERT_EQ(input.TouchCount(), 1);
    EXPECT_EQ(input.GetTouch(0).Phase, TouchPhase::Began);
    scene.Frame(kScriptDt);
    EXPECT_EQ(input.GetTouch(0).Phase, TouchPhase::Moved);
    EXPECT_EQ(input.GetTouch(0).Position, (Vec2{20, 10}));
    scene.Frame(kScriptDt);
    EXPECT_EQ(input.GetTouch(0).Position, (Vec2{30, 15}));
    scene.Frame(kScriptDt);
    EXPECT_EQ(input.TouchCount(), 0);
    ASSERT_EQ(input.Touches().size(), 1u);
    EXPECT_EQ(input.Touches()[0].Position, (Vec2{30, 15}));
}

TEST_F(ScriptedInputTest, KeysAndHeldKeys) {
    Play("0 key Space\n0 hold D 0.35\n");
    scene.Frame(kScriptDt);  // 0.1
    EXPECT_TRUE(input.KeyDown("Space"));
    EXPECT_TRUE(input.KeyDown("D"));
    scene.Frame(kScriptDt);  // 0.2
    EXPECT_TRUE(input.KeyUp("Space"));
    EXPECT_TRUE(input.KeyHeld("D"));
    scene.Frame(kScriptDt);  // 0.3
    EXPECT_TRUE(input.KeyHeld("D"));
    scene.Frame(kScriptDt);  // 0.4: the hold has ended
    EXPECT_FALSE(input.KeyHeld("D"));
    EXPECT_TRUE(input.KeyUp("D"));
}

// A key named with spaces presses that key; a wheel line turns the wheel for one frame, where the
// pointer is, or after moving it to the point given.
TEST_F(ScriptedInputTest, QuotedKeysAndTheWheel) {
    Play("0 key \"Left Ctrl\"\n0.15 wheel down 2 960 540\n0.25 wheel up 3\n");
    scene.Frame(kScriptDt);  // 0.1
    EXPECT_TRUE(input.KeyDown("Left Ctrl"));
    EXPECT_EQ(input.WheelDelta(), (Vec2{0, 0}));
    scene.Frame(kScriptDt);  // 0.2
    EXPECT_EQ(input.WheelDelta(), (Vec2{0, -2}));
    EXPECT_EQ(input.MousePosition(), (Vec2{960, 540}));
    scene.Frame(kScriptDt);  // 0.3
    EXPECT_EQ(input.WheelDelta(), (Vec2{0, 3}));
    EXPECT_EQ(input.MousePosition(), (Vec2{960, 540})) << "the pointer stays where it was";
    scene.Frame(kScriptDt);
    EXPECT_EQ(input.WheelDelta(), (Vec2{0, 0}));
}

// Script time is unscaled: a game paused with a time scale of 0 can still be driven.
TEST_F(ScriptedInputTest, ATimeScaleOfZeroDoesNotStallTheScript) {
    Play("0.15 tap 1 1\n");
    scene.GetTime().SetTimeScale(0);
    scene.Frame(kScriptDt);
    scene.Frame(kScriptDt);
    EXPECT_EQ(input.TouchCount(), 1);
}

TEST_F(ScriptedInputTest, TapObjectOnAMissingOrInactiveObjectWarnsAndTapsNothing) {
    SceneObject& root = scene.CreateObject("UIRoot");
    SceneObject& hidden = scene.CreateObject("Hidden", &root);
    hidden.SetActive(false);
    hooks.Locate = [](SceneObject&) { return std::optional<Vec2>(Vec2{5, 5}); };
    Play("0 tap-object UIRoot/Missing\n0 tap-object Hidden\n");
    scene.Frame(kScriptDt);

    EXPECT_EQ(input.TouchCount(), 0);
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_NE(warnings[0].find("UIRoot/Missing"), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[0].find("line 1"), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[1].find("inactive"), std::string::npos) << warnings[1];
    EXPECT_EQ(log.Messages({LogKind::Warning}), warnings);
}

TEST_F(ScriptedInputTest, TapObjectTapsTheCentreTheLocatorGives) {
    SceneObject& root = scene.CreateObject("UIRoot");
    scene.CreateObject("Button_Start", &root);
    std::string located;
    hooks.Locate = [&](SceneObject& object) {
        located = object.Name();
        return std::optional<Vec2>(Vec2{960, 300});
    };
    Play("0 tap-object Button_Start\n");
    scene.Frame(kScriptDt);
    EXPECT_EQ(located, "Button_Start");
    ASSERT_EQ(input.TouchCount(), 1);
    EXPECT_EQ(input.GetTouch(0).Position, (Vec2{960, 300}));
    EXPECT_TRUE(warnings.empty());
}

TEST_F(ScriptedInputTest, ShotFrameAndQuitReachTheirHooksAndQuitStopsTheScript) {
    bool quitCalled = false;
    hooks.Quit = [&] { quitCalled = true; };
    Play("0 shot first\n0 frame drawn\n0.15 quit\n0.15 tap 1 1\n");
    scene.Frame(kScriptDt);
    EXPECT_EQ(shots, (std::vector<std::string>{"first"}));
    EXPECT_EQ(frames, (std::vector<std::string>{"drawn"}));
    EXPECT_FALSE(scene.QuitRequested());
    scene.Frame(kScriptDt);
    EXPECT_TRUE(quitCalled);
    EXPECT_TRUE(scene.QuitRequested());
    EXPECT_EQ(input.TouchCount(), 0);
}

// An `after` line holds the script until a matching event arrives once it has been reached; an
// event before that, or one that does not match, releases nothing, one event releases one
// `after`, and the times after it count from the frame of the event.
TEST_F(ScriptedInputTest, AfterWaitsForAMatchingEventReachedInOrder) {
    Play(
        "0.15 tap 1 1\n"
        "after line kind=dialog\n"
        "0.2 key Space\n"
        "after line kind=dialog\n"
        "0 tap 2 2\n");
    auto spaceDown = [&] { return input.KeyDown("Space"); };

    scene.Frame(kScriptDt);                // 0.1: the tap's time has not come
    Notify("line", {{"kind", "dialog"}});  // too early: the `after` has not been reached
    scene.Frame(kScriptDt);                // 0.2: the tap fires, the `after` is reached
    EXPECT_EQ(input.TouchCount(), 1);
    ASSERT_NE(scripted->Waiting(), nullptr);
    Notify("line", {{"kind", "black"}});  // does not match
    Notify("section", {{"kind", "dialog"}});
    scene.Frame(kScriptDt);  // 0.3
    EXPECT_NE(scripted->Waiting(), nullptr);
    Notify("line", {{"text", "Hi"}, {"kind", "dialog"}});  // matches at 0.3
    Notify("line", {{"kind", "dialog"}});                  // the second `after` is not reached yet
    EXPECT_EQ(scripted->Waiting(), nullptr);

    std::vector<bool> pressed;
    for (int frame = 0; frame < 4; ++frame) {  // 0.4, 0.5, 0.6, 0.7
        scene.Frame(kScriptDt);
        pressed.push_back(spaceDown());
    }
    // 0.2 after the event at 0.3: the frame at 0.5.
    EXPECT_EQ(pressed, (std::vector<bool>{false, true, false, false}));
    ASSERT_NE(scripted->Waiting(), nullptr);
    EXPECT_EQ(scripted->Waiting()->Line, 4);

    Notify("line", {{"kind", "dialog"}});
    scene.Frame(kScriptDt);
    EXPECT_EQ(input.TouchCount(), 1);
    EXPECT_TRUE(scripted->Finished());
}

// The frame limit is only a guard: a quit that did not work would show as 100 frames.
TEST(ScriptedRunTest, AQuitLineEndsTheRunWithStatusZeroAfterItsFrame) {
    App app({.Headless = true, .FixedDelta = kScriptDt, .MaxFrames = 100, .Seed = 1});
    std::vector<InputScriptError> errors;
    InputScript script = InputScript::Parse("0.05 tap 1 1\n0.25 quit\n0.5 tap 2 2\n", errors);
    ASSERT_TRUE(errors.empty());
    Input::Of(app.GetScene()).SetSource(std::make_unique<ScriptedInput>(std::move(script)));
    EXPECT_EQ(app.Run(), 0);
    EXPECT_EQ(app.FramesRun(), 3);
}

}  // namespace
}  // namespace stage
