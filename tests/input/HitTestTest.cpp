// What lies under the pointer: the press target by priority class over real UI and colliders,
// the per-frame hit lists, the typed query and the pointer in world space.

#include <gtest/gtest.h>

#include "engine/physics/Physics2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "foundation/UIRoot.h"
#include "input/UIConfirmBlock.h"
#include "input/UIInputBlock.h"
#include "tests/input/InputWorld.h"

namespace inputtest {
namespace {

class CarriesA : public stage::Behaviour {
    STAGE_BEHAVIOUR(CarriesA, stage::Behaviour)
};
class CarriesB : public stage::Behaviour {
    STAGE_BEHAVIOUR(CarriesB, stage::Behaviour)
};

std::string NameOf(const stage::SceneObject* object) {
    return object ? object->Name() : "none";
}

// The press target of a tap at `at`, read in the press frame; taps are far enough apart in time
// not to make double clicks.
std::string PressTarget(InputWorld& world, stage::Vec2 at) {
    world.Frames(5);
    world.Tap(at);
    world.Frames(1);
    std::string name = NameOf(world.manager->CurSelectObject.get());
    world.Frames(1);
    return name;
}

TEST_F(InputManagerTest, AMoveButtonUnderAFullScreenInputBlockIsTheTarget) {
    stage::SceneObject& move = world.AddUI("Button_LeftMove", {300, 200}, {200, 100});
    InputListenerManager::RegisterInputEvent(move, world.Recording("move"), Priority::UITigger);
    stage::SceneObject& block = world.AddFullScreenUI("Block");  // drawn over the button
    block.AddBehaviour<UIInputBlock>();

    EXPECT_EQ(PressTarget(world, {300, 200}), "Button_LeftMove");
    EXPECT_EQ(world.journal, (Journal{"move.Press", "move.Click", "move.Cancel(Click)"}));
    // Elsewhere the block takes the press, as a type target that does nothing.
    world.Tap({1500, 800});
    world.Frames(1);
    EXPECT_EQ(world.manager->CurSelectObject.get(), &block);
    EXPECT_EQ(world.manager->CurSelectObjectType, stage::TypeOf<UIInputBlock>());
}

// For one hit, the types of a class are tried before its objects: the pair names the type.
TEST_F(InputManagerTest, AnElementThatCarriesAnInputBlockIsTakenAsTheBlock) {
    stage::SceneObject& button = world.AddUI("Button", kCentre, {200, 100});
    button.AddBehaviour<UIInputBlock>();
    InputListenerManager::RegisterInputEvent(button, world.Recording("button"), Priority::UI);
    world.Tap(kCentre);
    world.Frames(1);
    EXPECT_EQ(world.manager->CurSelectObject.get(), &button);
    EXPECT_EQ(world.manager->CurSelectObjectType, stage::TypeOf<UIInputBlock>());
}

TEST_F(InputManagerTest, AConfirmCatcherWinsOverASceneTopObjectBehindIt) {
    world.AddCamera();
    stage::SceneObject& box = world.AddBox("Item", {0, 0, 0});
    InputListenerManager::RegisterInputEvent(box, world.Recording("item"), Priority::SceneTop);
    InputListenerManager::RegisterInputEvent(stage::TypeOf<UIConfirmBlock>(),
                                             world.Recording("confirm"), Priority::UI);
    stage::SceneObject& catcher = world.AddFullScreenUI("Catcher");

    EXPECT_EQ(PressTarget(world, kCentre), "Item");
    catcher.AddBehaviour<UIConfirmBlock>();
    world.journal.clear();
    EXPECT_EQ(PressTarget(world, kCentre), "Catcher");
    EXPECT_EQ(world.journal, (Journal{"confirm.Press", "confirm.Click", "confirm.Cancel(Click)"}));
}

TEST_F(InputManagerTest, AmongSceneObjectsTheClassDecidesThenTheNearer) {
    world.AddCamera();
    stage::SceneObject& farther = world.AddBox("Far", {0, 0, 5});
    stage::SceneObject& nearer = world.AddBox("Near", {0, 0, 0});
    stage::SceneObject& panel = world.AddUI("Panel", kCentre, {200, 100});
    InputListenerManager::RegisterInputEvent(farther, world.Recording("far"), Priority::SceneObj);
    InputListenerManager::RegisterInputEvent(nearer, world.Recording("near"), Priority::SceneObj);

    // UI first whatever the depths, then the colliders nearest first (not in enabling order).
    world.Down(kCentre);
    world.Frames(1);
    EXPECT_EQ(world.manager->GetCurSelectObject(),
              (std::vector<stage::SceneObject*>{&panel, &nearer, &farther}));
    world.Up(kCentre);
    world.Frames(1);

    EXPECT_EQ(PressTarget(world, kCentre), "Near");
    InputListenerManager::InputEventChangePriority(&farther, Priority::SceneTop);
    EXPECT_EQ(PressTarget(world, kCentre), "Far");
    // A hit that is registered in no class of the sort is no target.
    world.AddUI("Loose", {1500, 900}, {200, 100});
    EXPECT_EQ(PressTarget(world, {1500, 900}), "none");
}

TEST(HitTestWithoutEventsTest, WithNoUIEventSystemOnlySceneObjectsAreTargets) {
    InputWorld world(UIEvents::Off);
    world.Frames(1);
    world.AddCamera();
    stage::SceneObject& box = world.AddBox("Box", {0, 0, 0});
    stage::SceneObject& button = world.AddUI("Button", kCentre, {200, 100});
    InputListenerManager::RegisterInputEvent(button, world.Recording("button"), Priority::UITigger);
    InputListenerManager::RegisterInputEvent(box, world.Recording("box"), Priority::SceneObj);

    EXPECT_EQ(PressTarget(world, kCentre), "Box");
    EXPECT_TRUE(world.manager->GetCurSelectUIList().empty());
}

TEST_F(InputManagerTest, APressOverNothingRegisteredHasNoTargetButTheGlobalsRun) {
    world.AddUI("Decoration", kCentre, {200, 100});
    world.RecordGlobals();
    world.Tap(kCentre);
    EXPECT_EQ(world.Step(), (Journal{"down"}));
    EXPECT_FALSE(world.manager->CurSelectObject);
    EXPECT_EQ(world.manager->CurTopClickObj->Name(), "Decoration");
    EXPECT_EQ(world.Step(), (Journal{"up"}));
}

// Asks for the scene hits three times in its update, moving the nearer collider off the ray
// between the asks: one cast serves the frame.
class SceneListAsker : public stage::Behaviour {
    STAGE_BEHAVIOUR(SceneListAsker, stage::Behaviour)
public:
    stage::Ref<stage::SceneObject> Nearer;
    std::vector<std::vector<std::string>> Answers;

protected:
    void Update() override {
        for (int ask = 0; ask < 3; ++ask) {
            std::vector<std::string> names;
            for (const stage::RaycastHit& hit :
                 InputListenerManager::Instance()->GetCurSelectSceneList())
                names.push_back(NameOf(hit.Object()));
            Answers.push_back(names);
            Nearer->GetTransform().SetLocalPosition({50, 0, 0});
        }
    }
};

TEST_F(InputManagerTest, TheSceneIsCastOncePerFrameHoweverOftenItIsAsked) {
    world.AddCamera();
    world.AddBox("Far", {0, 0, 4});
    stage::SceneObject& nearer = world.AddBox("Near", {0, 0, 1});
    world.Down(kCentre);
    auto& asker = world.scene.CreateObject("Asker").AddBehaviour<SceneListAsker>();
    asker.Nearer = &nearer;
    world.Frames(1);
    const std::vector<std::string> both{"Near", "Far"};
    EXPECT_EQ(asker.Answers, (std::vector<std::vector<std::string>>{both, both, both}));

    // The next frame casts anew.
    asker.Answers.clear();
    world.Frames(1);
    EXPECT_EQ(asker.Answers.front(), (std::vector<std::string>{"Far"}));
}

// Asks for the UI hits late in every frame, after the manager's step has emptied the lists.
class LateUIAsker : public stage::Behaviour {
    STAGE_BEHAVIOUR(LateUIAsker, stage::Behaviour)
protected:
    void LateUpdate() override { InputListenerManager::Instance()->GetCurSelectUIList(); }
};

TEST_F(InputManagerTest, HitsCastLateInAFrameAreNotTakenForTheNextFramesPointer) {
    // The mouse rests at the origin, over the corner element, until the finger comes down.
    stage::SceneObject& corner = world.AddUI("Corner", {50, 50}, {100, 100});
    stage::SceneObject& button = world.AddUI("Button", kCentre, {200, 100});
    InputListenerManager::RegisterInputEvent(corner, world.Recording("corner"), Priority::UI);
    InputListenerManager::RegisterInputEvent(button, world.Recording("button"), Priority::UI);
    world.scene.CreateObject("Asker").AddBehaviour<LateUIAsker>();
    world.Frames(2);
    world.Tap(kCentre);
    EXPECT_EQ(world.Step(), (Journal{"button.Press"}));
}

// A 2D world stepped by hand (a chase on Box2D, say) moves only when its owner steps it: the
// casts into the 3D colliders neither step it nor deliver its contacts, and still see a collider
// moved by code in the same frame where it now is.
TEST_F(InputManagerTest, HitTestingLeavesAHandSteppedPhysicsWorldAlone) {
    stage::Physics2D& physics = stage::Physics2D::Get(world.scene);
    physics.SetAutoSimulation(false);
    stage::SceneObject& ball = world.scene.CreateObject("Ball");
    ball.AddBehaviour<stage::Rigidbody2D>();  // falls whenever the world steps
    world.AddCamera();
    stage::SceneObject& item = world.AddBox("Item", {-5, 0, 0});
    item.AddBehaviour<CarriesA>();
    InputListenerManager::RegisterInputEvent(item, world.Recording("item"), Priority::SceneObj);

    // Moved under the pointer by code in the frame of the press.
    class Mover : public stage::Behaviour {
        STAGE_BEHAVIOUR(Mover, stage::Behaviour)
    protected:
        void Start() override { GetTransform().SetLocalPosition({0, 0, 0}); }
    };
    world.Frames(1);
    world.Tap(kCentre);
    item.AddBehaviour<Mover>();
    world.Frames(1);
    EXPECT_EQ(NameOf(world.manager->CurSelectObject.get()), "Item");
    EXPECT_EQ(NameOf(world.manager->GetSelectObject({stage::TypeOf<CarriesA>()})), "Item");
    world.Frames(2);
    EXPECT_EQ(world.journal, (Journal{"item.Press", "item.Click", "item.Cancel(Click)"}));
    EXPECT_EQ(ball.GetTransform().Position(), (stage::Vec3{0, 0, 0}));
}

TEST_F(InputManagerTest, TheTypedQueryTriesTypesInOrderAndLeavesOutIgnoredObjects) {
    world.AddCamera();
    stage::SceneObject& panel = world.AddUI("Panel", kCentre, {200, 100});
    panel.AddBehaviour<CarriesB>();
    world.AddBox("Plain", {0, 0, 0});  // nearer, carries nothing
    stage::SceneObject& typed = world.AddBox("Typed", {0, 0, 3});
    typed.AddBehaviour<CarriesA>();
    typed.Get<stage::BoxCollider>()->Layer = stage::Layers::IgnoreRaycast;  // the query sees all

    world.Down(kCentre);
    world.Frames(1);
    InputListenerManager& manager = *world.manager;
    const stage::TypeId a = stage::TypeOf<CarriesA>(), b = stage::TypeOf<CarriesB>();
    EXPECT_EQ(NameOf(manager.GetSelectObject({a, b})), "Typed");
    EXPECT_EQ(NameOf(manager.GetSelectObject({b, a})), "Panel");
    // The press target's cast does not see the ignored layer.
    ASSERT_EQ(manager.GetCurSelectSceneList().size(), 1u);
    EXPECT_EQ(NameOf(manager.GetCurSelectSceneList()[0].Object()), "Plain");

    InputListenerManager::RegisterIgnoreObject(&panel);
    InputListenerManager::RegisterIgnoreObject(&panel);
    InputListenerManager::UnRegisterIgnoreObject(&panel);
    EXPECT_EQ(NameOf(manager.GetSelectObject({b})), "none") << "added twice, removed once";
    InputListenerManager::UnRegisterIgnoreObject(&panel);
    EXPECT_EQ(NameOf(manager.GetSelectObject({b})), "Panel");
}

TEST_F(InputManagerTest, ThePointerInWorldSpaceGoesThroughTheUICamera) {
    EXPECT_EQ(world.manager->GetInputMouseWorldPos(), (stage::Vec3{0, 0, 0})) << "no UI root";

    stage::SceneObject& root = world.scene.CreateObject("UIRoot");
    stage::SceneObject& cameraObject = world.scene.CreateObject("UICamera", &root);
    cameraObject.GetTransform().SetLocalPosition({5, 2, -10});
    auto& camera = cameraObject.AddBehaviour<stage::Camera>();
    camera.IsMain = false;
    root.AddBehaviour<UIRoot>().UICamera = &camera;

    world.Down(kCentre + stage::Vec2{100, -50});
    world.Frames(1);
    stage::Vec3 world_point = world.manager->GetInputMouseWorldPos();
    EXPECT_FLOAT_EQ(world_point.x, 6);
    EXPECT_FLOAT_EQ(world_point.y, 1.5f);
}

}  // namespace
}  // namespace inputtest
