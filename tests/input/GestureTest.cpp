// The per-frame step: the orders of calls of taps, double taps, holds and drags, the thresholds
// at their limits, time scale 0, a second finger, the master switch, the start-up release and
// guarded callbacks. Frames last 0.1 s; touches come through the input layer.

#include <gtest/gtest.h>

#include <stdexcept>

#include "tests/input/InputWorld.h"
#include "tests/support/LogCapture.h"

namespace inputtest {
namespace {

class GestureTest : public InputManagerTest {
protected:
    GestureTest() {
        button = &world.AddUI("Button", kCentre, {200, 100});
        InputListenerManager::RegisterInputEvent(*button, world.Recording("b"), Priority::UI);
        world.RecordGlobals();
    }
    stage::SceneObject* button = nullptr;
};

TEST(GestureStartTest, TheFirstFrameRunsAReleaseWithNoPress) {
    InputWorld world;
    world.RecordGlobals();
    EXPECT_EQ(world.Step(), (Journal{"up"}));
    EXPECT_EQ(world.Step(), (Journal{}));
}

TEST_F(GestureTest, ATapPressesThenClicksCancelsAndExits) {
    InputListenerManager::RegisterSelectEvent(*button, world.Recording("s"));
    world.Tap(kCentre);
    EXPECT_EQ(world.Step(), (Journal{"down", "b.Press", "s.Enter"}));
    EXPECT_EQ(world.Step(), (Journal{"b.Click", "b.Cancel(Click)", "up", "s.Exit"}));
    EXPECT_FALSE(world.manager->IsPress());
}

TEST_F(GestureTest, ADoubleTapCompletesOnTheSecondRelease) {
    world.Tap(kCentre);
    world.Frames(2);
    world.Tap(kCentre + stage::Vec2{20, 0});
    EXPECT_EQ(world.Step(), (Journal{"down", "b.Press"}));
    EXPECT_EQ(world.Step(), (Journal{"b.Double", "double", "b.Cancel(Double)", "up"}));
}

// Both limits run from the first press: 0.4 s of real time to the second release, and four drag
// thresholds (80 pixels here) of distance, on the same topmost object.
TEST_F(GestureTest, TwoTapsMakeADoubleClickOnlyCloseInTimePlaceAndObject) {
    stage::SceneObject& other = world.AddUI("Other", {1400, 540}, {200, 100});
    InputListenerManager::RegisterInputEvent(other, world.Recording("o"), Priority::UI);
    stage::SceneObject& plain = world.AddUI("Plain", {400, 540}, {200, 100});
    InputListenerManager::RegisterInputEvent(plain, world.ClickAndCancel("p"), Priority::UI);

    struct Case {
        const char* what;
        stage::Vec2 first, second;
        int framesBetween;  // from the first release to the second press
        Journal secondRelease;
    };
    const Case cases[] = {
        {"0.3 s and 20 px apart",
         kCentre,
         kCentre + stage::Vec2{20, 0},
         0,
         {"b.Double", "double", "b.Cancel(Double)", "up"}},
        {"0.5 s apart", kCentre, kCentre, 2, {"b.Click", "b.Cancel(Click)", "up"}},
        {"90 px apart",
         kCentre,
         kCentre + stage::Vec2{90, 0},
         0,
         {"b.Click", "b.Cancel(Click)", "up"}},
        {"on another object", kCentre, {1400, 540}, 0, {"o.Click", "o.Cancel(Click)", "up"}},
        // Without a double-click callback the target clicks again; the global hook still runs.
        {"on a target that hears no double click",
         {400, 540},
         {400, 540},
         0,
         {"double", "p.Click", "p.Cancel(Click)", "up"}},
    };
    for (const Case& c : cases) {
        world.Frames(10);  // a fresh sequence
        world.Tap(c.first);
        world.Frames(2);
        world.Frames(c.framesBetween);
        world.Tap(c.second);
        world.Frames(1);
        EXPECT_EQ(world.Step(), c.secondRelease) << c.what;
    }
}

TEST_F(GestureTest, AHoldBecomesALongPressOnceItLastsLongerThanTheLimit) {
    world.Down(kCentre);
    EXPECT_EQ(world.Step(), (Journal{"down", "b.Press"}));
    // The press frame counts: after four frames the press has lasted exactly 0.4 s.
    for (int frame = 2; frame <= 4; ++frame)
        EXPECT_EQ(world.Step(), (Journal{})) << frame;
    EXPECT_FALSE(world.manager->IsLongPress());
    EXPECT_EQ(world.Step(), (Journal{"b.LongPress", "long"}));
    EXPECT_EQ(world.Step(), (Journal{}));
    world.Up(kCentre);
    EXPECT_EQ(world.Step(), (Journal{"b.Cancel(LongPress)", "up"}));
}

TEST_F(GestureTest, ATargetWithoutALongPressCallbackStillClicksAfterAHold) {
    InputListenerManager::RegisterInputEvent(*button, world.ClickAndCancel("c"), Priority::UI);
    world.Down(kCentre);
    world.Frames(8);
    world.Up(kCentre);
    EXPECT_EQ(world.Step(), (Journal{"c.Click", "c.Cancel(Click)", "up"}));
}

TEST_F(GestureTest, AtTimeScaleZeroNoLongPressComesButDoubleClicksDo) {
    world.scene.GetTime().SetTimeScale(0);
    world.Down(kCentre);
    world.Frames(20);
    world.Up(kCentre);
    EXPECT_EQ(world.Step(), (Journal{"b.Click", "b.Cancel(Click)", "up"}));

    world.Frames(10);
    world.Tap(kCentre);
    world.Frames(2);
    world.Tap(kCentre);
    world.Frames(1);
    EXPECT_EQ(world.Step(), (Journal{"b.Double", "double", "b.Cancel(Double)", "up"}));
}

TEST_F(GestureTest, ADragBeginsWhenThePathExceedsTheThresholdAndFollowsTheTargetOffIt) {
    ASSERT_EQ(world.manager->DragThreshold(), 20);
    world.Down(kCentre);
    EXPECT_EQ(world.Step(), (Journal{"down", "b.Press"}));
    world.Move(kCentre + stage::Vec2{20, 0});
    EXPECT_EQ(world.Step(), (Journal{})) << "a path of exactly the threshold is no drag";
    world.Move(kCentre + stage::Vec2{21, 0});
    EXPECT_EQ(world.Step(), (Journal{"b.Drag", "drag(1,0)"}));
    // Every frame of the drag, moving or not, and after the pointer has left the target.
    EXPECT_EQ(world.Step(), (Journal{"b.Drag", "drag(0,0)"}));
    world.Move({1500, 900});
    EXPECT_EQ(world.Step(), (Journal{"b.Drag", "drag(519,360)"}));
    world.Up({1500, 900});
    EXPECT_EQ(world.Step(), (Journal{"b.Cancel(Drag)", "up"}));
}

TEST_F(GestureTest, ThePathAddsUpBackAndForth) {
    using Path = std::vector<stage::Vec2>;
    const Path paths[] = {
        {{10, 0}, {0, 0}},                 // 10 there, 10 back
        {{0, 5}, {0, -5}, {0, 0}},         // 5, 10, 5
        {{3, 4}, {3, 4}, {6, 8}, {0, 0}},  // 5, 0, 5, 10
    };
    for (const Path& path : paths) {
        world.Down(kCentre);
        world.Frames(1);
        for (stage::Vec2 offset : path) {
            world.Move(kCentre + offset);
            world.Frames(1);
        }
        EXPECT_FALSE(world.manager->IsDrag()) << path.size();
        world.Move(kCentre + stage::Vec2{1, 0});
        world.Frames(1);
        EXPECT_TRUE(world.manager->IsDrag()) << path.size();
        world.Up(kCentre);
        world.Frames(1);
    }
}

TEST_F(GestureTest, ADragReleasedGivesNoClickEvenToATargetThatHearsNoDrag) {
    InputListenerManager::RegisterInputEvent(*button, world.ClickAndCancel("c"), Priority::UI);
    world.Down(kCentre);
    world.Frames(1);
    world.Move(kCentre + stage::Vec2{50, 0});
    world.Frames(1);
    world.Up(kCentre);
    EXPECT_EQ(world.Step(), (Journal{"c.Cancel(Drag)", "up"}));
}

TEST_F(GestureTest, ALongPressThatBecomesADragIsCancelledAsALongPressFirst) {
    world.Down(kCentre);
    world.Frames(5);
    EXPECT_TRUE(world.manager->IsLongPress());
    world.Move(kCentre + stage::Vec2{30, 0});
    EXPECT_EQ(world.Step(), (Journal{"b.Cancel(LongPress)", "b.Drag", "drag(30,0)"}));
    world.Up(kCentre);
    EXPECT_EQ(world.Step(), (Journal{"b.Cancel(Drag)", "up"}));
}

TEST_F(GestureTest, ASecondFingerChangesNothingAndTheRemainingOneCarriesThePress) {
    InputListenerManager::LongPressTime = 100;  // this press is long, but only its fingers count
    stage::Vec2 second = kCentre + stage::Vec2{300, 0};
    world.Down(kCentre, 1);
    EXPECT_EQ(world.Step(), (Journal{"down", "b.Press"}));
    world.Down(second, 2);
    EXPECT_EQ(world.Step(), (Journal{}));
    world.Up(second, 2);
    EXPECT_EQ(world.Step(), (Journal{}));

    // The first finger lifted while another stays: the press goes on, the pointer jumps.
    world.Down(second, 2);
    world.Frames(1);
    world.Up(kCentre, 1);
    EXPECT_EQ(world.Step(), (Journal{"b.Drag", "drag(300,0)"}));
    EXPECT_TRUE(world.manager->IsPress());
    EXPECT_EQ(world.manager->CurrentPressPos(), second);
    world.Up(second, 2);
    EXPECT_EQ(world.Step(), (Journal{"b.Cancel(Drag)", "up"}));
}

TEST_F(GestureTest, TheMasterSwitchEndsAPressWithoutTheGlobalRelease) {
    // Off during a press: the target's release still runs, the touch-up list and double click
    // do not, and nothing happens while it is off.
    world.Tap(kCentre);
    world.Frames(2);
    world.Down(kCentre);
    EXPECT_EQ(world.Step(), (Journal{"down", "b.Press"}));
    world.manager->IsOpenAllInput = false;
    EXPECT_EQ(world.Step(), (Journal{"b.Click", "b.Cancel(Click)"}));
    world.Up(kCentre);
    EXPECT_EQ(world.Step(), (Journal{}));
    // A finger lifted in the meantime is released on the first frame after it is on again.
    world.manager->IsOpenAllInput = true;
    EXPECT_EQ(world.Step(), (Journal{"up"}));

    // One that stayed down starts nothing until it is lifted.
    world.Down(kCentre);
    world.Frames(1);
    world.manager->IsOpenAllInput = false;
    world.Frames(1);
    world.manager->IsOpenAllInput = true;
    EXPECT_EQ(world.Step(), (Journal{}));
    world.Move(kCentre + stage::Vec2{100, 0});
    EXPECT_EQ(world.Step(), (Journal{}));
    world.Up(kCentre);
    EXPECT_EQ(world.Step(), (Journal{"up"}));
}

TEST_F(GestureTest, ThrowingCallbacksGoToTheLogHandlerAndTheStepGoesOn) {
    testsupport::LogCapture quiet;
    std::vector<std::string> handed;
    LogHandler::Instance()->HandleExceptionCallback =
        [&](std::string_view message, std::string_view) { handed.emplace_back(message); };
    auto callback = world.Recording("t");
    callback->PressCallBack = [] { throw std::runtime_error("press failed"); };
    callback->ClickCallBack = [] { throw std::runtime_error("click failed"); };
    InputListenerManager::RegisterInputEvent(*button, callback, Priority::UI);
    InputListenerManager::RegisterTouchDownEvent([] { throw std::runtime_error("down failed"); });

    world.Tap(kCentre);
    EXPECT_EQ(world.Step(), (Journal{"down"}));
    // The click shares its guard with the cancel: this release has none.
    EXPECT_EQ(world.Step(), (Journal{"up"}));
    EXPECT_EQ(handed, (std::vector<std::string>{"down failed", "press failed", "click failed"}));
}

TEST_F(GestureTest, OnlyTheTopmostUIElementIsEnteredAndEveryEnteredOneExitsAtTheRelease) {
    stage::SceneObject& left = world.AddUI("Left", {500, 540}, {200, 200});
    stage::SceneObject& right = world.AddUI("Right", {1300, 540}, {200, 200});
    world.AddUI("Cover", {1300, 600}, {200, 80});  // over the top of Right, not registered
    world.AddCamera();
    stage::SceneObject& box = world.AddBox("Box", {0, 3, 0});  // 300 px above the centre
    InputListenerManager::RegisterSelectEvent(left, world.Recording("l"));
    InputListenerManager::RegisterSelectEvent(right, world.Recording("r"));
    InputListenerManager::RegisterSelectEvent(box, world.Recording("box"));
    InputListenerManager::TouchDragCallback = nullptr;

    world.Down({500, 540});
    EXPECT_EQ(world.Step(), (Journal{"down", "l.Enter"}));
    world.Move({1300, 500});
    EXPECT_EQ(world.Step(), (Journal{"l.Exit", "r.Enter"}));
    world.Move({1300, 620});  // under the cover
    EXPECT_EQ(world.Step(), (Journal{"r.Exit"}));
    world.Move({960, 840});  // on the box: scene hits are never entered
    EXPECT_EQ(world.Step(), (Journal{}));
    world.Move({500, 540});
    EXPECT_EQ(world.Step(), (Journal{"l.Enter"}));
    world.Up({500, 540});
    EXPECT_EQ(world.Step(), (Journal{"up", "l.Exit"}));
}

}  // namespace
}  // namespace inputtest
