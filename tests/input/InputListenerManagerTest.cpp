// The registry: creation, registration and removal, priorities, pruning, the touch lists and the
// drag threshold. Every press here comes through the input layer.

#include "input/InputListenerManager.h"

#include <gtest/gtest.h>

#include "engine/render/Renderer.h"
#include "tests/input/InputWorld.h"

namespace inputtest {
namespace {

class Marker : public stage::Behaviour {
    STAGE_BEHAVIOUR(Marker, stage::Behaviour)
};

class Counter : public stage::Behaviour {
    STAGE_BEHAVIOUR(Counter, stage::Behaviour)
public:
    int Calls = 0;
    void Count() { ++Calls; }
};

TEST(InputListenerManagerCreationTest, TheFirstRegistrationCreatesItUnderBoot) {
    stage::Scene scene;
    stage::SceneObject& boot = scene.CreateObject("Boot");
    ASSERT_FALSE(InputListenerManager::HasInstance());

    // Removing never creates it.
    InputListenerManager::UnInputRegister(&boot);
    InputListenerManager::UnRegisterTouchUpEvent([] {});
    EXPECT_FALSE(InputListenerManager::HasInstance());

    InputListenerManager::RegisterInputEvent(boot, std::make_shared<InputCallback>(), Priority::UI);
    ASSERT_TRUE(InputListenerManager::HasInstance());
    stage::SceneObject& object = InputListenerManager::Instance()->Object();
    EXPECT_EQ(object.Name(), "InputListenerManager");
    EXPECT_EQ(object.Parent(), &boot);
}

TEST(InputListenerManagerCreationTest, EveryNewManagerStartsFromTheDefaultTimes) {
    {
        InputWorld earlier;
        InputListenerManager::LongPressTime = 2;
        InputListenerManager::DoubleTime = 0.1f;
    }
    InputWorld world;
    EXPECT_NE(world.manager, nullptr);
    EXPECT_FLOAT_EQ(InputListenerManager::LongPressTime, 0.4f);
    EXPECT_FLOAT_EQ(InputListenerManager::DoubleTime, 0.4f);
}

TEST(InputListenerManagerCreationTest, TheDragThresholdFollowsTheScreenHeight) {
    struct Case {
        float height, threshold;
    };
    // Ten pixels per 640 of height, to the nearest step with a half to the even one, at least 10.
    const Case cases[] = {{320, 10},  {640, 10},  {720, 10},  {960, 20},  {1080, 20},
                          {1600, 20}, {2160, 30}, {2240, 40}, {2880, 40}, {3000, 50}};
    for (const Case& c : cases)
        EXPECT_EQ(InputListenerManager::ThresholdLengthFor(c.height), c.threshold) << c.height;

    // The manager takes it from the screen the game is shown in when it is created: the view,
    // not the window, so that a window of another shape (letterboxed) asks for the same drag on
    // what the player sees as a window of the view's size would.
    struct Window {
        int width, height;
        float threshold;
        bool portrait = false;  // the game's layout for a window taller than wide
    };
    // Letterboxed, 1080x1920 shows a 1080x810 view and 1440x3200 a 1440x1080 one; with the
    // layout of its own a window taller than wide is its view, and asks what it asks sideways.
    const Window windows[] = {{1280, 720, 10},        {1920, 1080, 20},       {2560, 1080, 20},
                              {390, 844, 10},         {1080, 1920, 10},       {1440, 3200, 20},
                              {1080, 1920, 20, true}, {1440, 3200, 20, true}, {390, 844, 10, true}};
    for (const Window& w : windows) {
        stage::Scene scene;
        stage::Renderer& renderer = scene.AddSystem<stage::Renderer>(
            scene, stage::RendererDef{
                       .Headless = true,
                       .Width = w.width,
                       .Height = w.height,
                       .MinAspect = 4.0f / 3,  // the game's shapes, 4:3 to 64:27
                       .MaxAspect = 64.0f / 27,
                       .Portrait = w.portrait ? stage::PortraitView{.WorldAspect = 16.0f / 9}
                                              : stage::PortraitView{}});
        const stage::Rect view = renderer.ViewRect();
        EXPECT_EQ(InputListenerManager::Instance()->DragThreshold(),
                  InputListenerManager::ThresholdLengthFor(std::min(view.width, view.height)))
            << w.width << "x" << w.height << " (view " << view.width << "x" << view.height << ")";
        EXPECT_EQ(InputListenerManager::Instance()->DragThreshold(), w.threshold)
            << w.width << "x" << w.height;
    }
}

TEST_F(InputManagerTest, RegisteringAnObjectAgainKeepsOnlyTheNewCallbacksPriorityAndState) {
    stage::SceneObject& button = world.AddUI("Button", kCentre, {200, 100});
    stage::SceneObject& over = world.AddUI("Over", kCentre, {200, 100});  // drawn above
    InputListenerManager::RegisterInputEvent(button, world.Recording("first"), Priority::UI);
    InputListenerManager::RegisterInputEvent(over, world.Recording("over"), Priority::UI);

    // Within one class the topmost wins; the first press becomes a long press on "over".
    world.Down(kCentre);
    EXPECT_EQ(world.Step(), (Journal{"over.Press"}));
    world.Frames(5);

    // Registered anew during the press, the target's listener starts fresh: the release finds
    // no long press on it and clicks.
    InputListenerManager::RegisterInputEvent(over, world.Recording("over2"), Priority::UI);
    world.Up(kCentre);
    EXPECT_EQ(world.Step(), (Journal{"over2.Click", "over2.Cancel(Click)"}));

    InputListenerManager::RegisterInputEvent(button, world.Recording("second"), Priority::UITigger);
    world.Tap(kCentre);
    EXPECT_EQ(world.Step(), (Journal{"second.Press"}));
}

TEST_F(InputManagerTest, PriorityChangesReachOnlyRegisteredObjects) {
    auto* manager = world.manager;
    stage::SceneObject& dormant = world.AddUI("Dormant", {400, 540}, {200, 100});
    stage::SceneObject& typed = world.AddUI("Typed", {1400, 540}, {200, 100});
    typed.AddBehaviour<Marker>();
    // None is in no class of the sort: never selected.
    InputListenerManager::RegisterInputEvent(dormant, world.Recording("dormant"), Priority::None);
    InputListenerManager::RegisterInputEvent(stage::TypeOf<Marker>(), world.Recording("typed"),
                                             Priority::None);

    InputListenerManager::InputEventChangePriority(&dormant, Priority::UI);
    InputListenerManager::InputEventChangePriority(&typed, Priority::UI);  // a type target only
    struct Case {
        stage::Vec2 at;
        std::string target;  // the press target's name after the change, empty for none
    };
    const Case cases[] = {{{400, 540}, "Dormant"}, {{1400, 540}, ""}};
    for (const Case& c : cases) {
        world.Tap(c.at);
        world.Frames(1);
        stage::SceneObject* target = manager->CurSelectObject.get();
        EXPECT_EQ(target ? target->Name() : "", c.target) << c.at.x;
        world.Frames(1);
    }
}

TEST_F(InputManagerTest, UnregisteringAnObjectLeavesItsSelectionRegistration) {
    stage::SceneObject& button = world.AddUI("Button", kCentre, {200, 100});
    InputListenerManager::RegisterInputEvent(button, world.Recording("press"), Priority::UI);
    InputListenerManager::RegisterSelectEvent(button, world.Recording("select"));
    InputListenerManager::UnInputRegister(&button);

    world.Tap(kCentre);
    EXPECT_EQ(world.Step(), (Journal{"select.Enter"}));
    EXPECT_EQ(world.Step(), (Journal{"select.Exit"}));

    InputListenerManager::UnSelectRegister(&button);
    world.journal.clear();
    world.Tap(kCentre);
    world.Frames(2);
    EXPECT_TRUE(world.journal.empty());
}

TEST_F(InputManagerTest, TouchCallbacksAreKeptOnceAndRemovedByANewlyBuiltEqualOne) {
    auto& counter = world.scene.CreateObject("Counter").AddBehaviour<Counter>();
    InputListenerManager::RegisterTouchUpEvent({&counter, &Counter::Count});
    InputListenerManager::RegisterTouchUpEvent({&counter, &Counter::Count});
    InputListenerManager::RegisterTouchDownEvent({&counter, &Counter::Count});
    InputListenerManager::RegisterTouchUpEvent(nullptr);
    EXPECT_EQ(world.manager->TouchUpEvents().size(), 1u);

    world.Tap(kCentre);
    world.Frames(2);
    EXPECT_EQ(counter.Calls, 2);  // once at the press, once at the release

    InputListenerManager::UnRegisterTouchUpEvent({&counter, &Counter::Count});
    InputListenerManager::UnRegisterTouchDownEvent({&counter, &Counter::Count});
    EXPECT_TRUE(world.manager->TouchUpEvents().empty());
    EXPECT_TRUE(world.manager->TouchDownEvents().empty());
}

// A touch-up callback that removes itself and the next one: neither the one after them is
// skipped nor a removed one run.
TEST_F(InputManagerTest, TouchCallbacksMayRemoveCallbacksWhileTheListRuns) {
    InputAction<> second = [this] { world.journal.push_back("second"); };
    InputAction<> first;
    first = [this, &first, &second] {
        world.journal.push_back("first");
        InputListenerManager::UnRegisterTouchUpEvent(first);
        InputListenerManager::UnRegisterTouchUpEvent(second);
    };
    InputListenerManager::RegisterTouchUpEvent(first);
    InputListenerManager::RegisterTouchUpEvent(second);
    InputListenerManager::RegisterTouchUpEvent([this] { world.journal.push_back("third"); });

    world.Tap(kCentre);
    world.Frames(1);
    EXPECT_EQ(world.Step(), (Journal{"first", "third"}));
    world.Tap(kCentre);
    world.Frames(1);
    EXPECT_EQ(world.Step(), (Journal{"third"}));
    EXPECT_EQ(world.manager->TouchUpEvents().size(), 1u) << "the removed ones leave no hole";
}

TEST_F(InputManagerTest, DestroyedTargetsArePrunedAfterTheNextObjectRegistration) {
    auto* manager = world.manager;
    stage::SceneObject& gone = world.AddUI("Gone", kCentre, {200, 100});
    InputListenerManager::RegisterInputEvent(gone, world.Recording("gone"), Priority::UI);
    InputListenerManager::RegisterSelectEvent(gone, world.Recording("gone"));
    world.Frames(1);
    world.scene.Destroy(gone);

    // Still held, but never selected: hit lists hold only live objects.
    world.Tap(kCentre);
    world.Frames(2);
    EXPECT_EQ(manager->ObjectRegistrationCount(), 1u);
    EXPECT_TRUE(world.journal.empty());

    // The step after the next registration lets it go. A type registration does not count.
    InputListenerManager::RegisterInputEvent(stage::TypeOf<Marker>(), world.Recording("m"),
                                             Priority::UI);
    world.Frames(1);
    EXPECT_EQ(manager->ObjectRegistrationCount(), 1u);
    stage::SceneObject& next = world.AddUI("Next", kCentre, {200, 100});
    InputListenerManager::RegisterInputEvent(next, world.Recording("next"), Priority::UI);
    EXPECT_EQ(manager->ObjectRegistrationCount(), 2u);
    world.Frames(1);
    EXPECT_EQ(manager->ObjectRegistrationCount(), 1u);
    EXPECT_EQ(manager->SelectRegistrationCount(), 0u);
}

}  // namespace
}  // namespace inputtest
