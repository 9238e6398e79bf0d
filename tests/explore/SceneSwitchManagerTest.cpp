/*
 * Checks which camera rig is on and which walk range holds after a room switch, which manager
 * counts as the instance, and what collecting a scene item turns off and on. The fixture builds
 * one scene with a manager on the root object and two rooms below it, and fills the manager's map
 * by hand. Each test then drives that manager or adds objects of its own to the same scene. The
 * rooms stand 50 units apart, so a range taken from the wrong room shows in the numbers.
 */
#include "explore/SceneSwitchManager.h"

#include <gtest/gtest.h>

#include "engine/core/Scene.h"
#include "engine/render/CameraRig.h"
#include "explore/SceneItem.h"
#include "tests/explore/ExploreWorld.h"
#include "tests/support/LogCapture.h"

namespace exploretest {
namespace {

// Two rooms made in code, each with its rig, target and borders.
class SceneSwitchManagerTest : public testing::Test {
protected:
    SceneSwitchManagerTest() {
        stage::SceneObject& root = scene.CreateObject("Scene");
        manager = &root.AddBehaviour<SceneSwitchManager>();
        for (auto [type, x] :
             {std::pair{ESceneType::LiveRoom, 0.0f}, {ESceneType::BedRoom, 50.0f}}) {
            stage::SceneObject& roomObject = scene.CreateObject(std::string(RoomName(type)), &root);
            auto& room = roomObject.AddBehaviour<ScenePrefabs>();
            stage::SceneObject& rig = scene.CreateObject("CV_Cam", &roomObject);
            room.CV_Cam = &rig.AddBehaviour<stage::CameraRig>();
            room.FollowObj = &scene.CreateObject("FollowObj", &roomObject);
            room.Border_Left = &scene.CreateObject("Border_Left", &roomObject);
            room.Border_Right = &scene.CreateObject("Border_Right", &roomObject);
            // The borders stand 5 to either side of the room's x: LiveRoom runs from -5 to 5 and
            // BedRoom from 45 to 55, the ranges MoveRange is compared with.
            room.Border_Left->GetTransform().SetPosition({x - 5, 0, 0});
            room.Border_Right->GetTransform().SetPosition({x + 5, 0, 0});
            manager->SceneMap[type] = &room;
        }
    }
    // at() throws for a type outside the map, so this can be asked only about the two rooms made
    // by the constructor.
    bool RigOn(ESceneType type) const {
        return manager->SceneMap.at(type)->CV_Cam->Object().ActiveSelf();
    }

    // Declared before the scene, so the capture is in place first and outlives the scene's
    // teardown.
    testsupport::LogCapture problems;
    stage::Scene scene;
    SceneSwitchManager* manager = nullptr;
};

TEST_F(SceneSwitchManagerTest, SetSceneMakesTheRoomsRigTheOnlyActiveOne) {
    struct Case {
        ESceneType to;
        bool liveOn, bedOn;
    };
    // Until the first SetScene the rigs keep their authored flags (here both on).
    EXPECT_TRUE(RigOn(ESceneType::LiveRoom) && RigOn(ESceneType::BedRoom));
    EXPECT_EQ(manager->CurrentScene, ESceneType::LiveRoom);
    const Case cases[] = {
        {ESceneType::BedRoom, false, true},
        {ESceneType::BedRoom, false, true},  // the current room again: no other effect
        {ESceneType::LiveRoom, true, false},
        {ESceneType::Dream, false, false},  // not in the map: every rig off
    };
    // The rows share one manager and each starts from the state the row before left, so their
    // order matters: the repeated BedRoom tests a switch to the current room only because it
    // follows another.
    for (const Case& c : cases) {
        manager->SetScene(c.to);
        EXPECT_EQ(manager->CurrentScene, c.to);
        EXPECT_EQ(RigOn(ESceneType::LiveRoom), c.liveOn) << RoomName(c.to);
        EXPECT_EQ(RigOn(ESceneType::BedRoom), c.bedOn) << RoomName(c.to);
    }
    EXPECT_TRUE(problems.Lines().empty()) << "without a character, a room off the map is no error";
    // The walk bounds stay those of the last room of the map that was current.
    EXPECT_EQ(manager->MoveRange(), stage::Vec2(-5, 5));
    manager->SetScene(ESceneType::BedRoom);
    EXPECT_EQ(manager->MoveRange(), stage::Vec2(45, 55));
}

TEST_F(SceneSwitchManagerTest, TheManagerCreatedLastIsTheInstanceUntilAnyIsDestroyed) {
    EXPECT_EQ(SceneSwitchManager::Instance(), manager);
    auto& second = scene.CreateObject("Second").AddBehaviour<SceneSwitchManager>();
    EXPECT_EQ(SceneSwitchManager::Instance(), &second);
    // The older manager goes here, not the current instance, and still no instance is left.
    scene.Destroy(manager->Object());
    EXPECT_EQ(SceneSwitchManager::Instance(), nullptr);
}

TEST_F(SceneSwitchManagerTest, AnItemRetiresItselfAndBringsInItsNextPlot) {
    stage::SceneObject& itemObject = scene.CreateObject("Item");
    auto& item = itemObject.AddBehaviour<SceneItem>();
    EXPECT_EQ(item.GetType(), ESceneObjectType::Item);
    item.Get();
    EXPECT_FALSE(itemObject.ActiveSelf()) << "without NextPlot it only hides";

    stage::SceneObject& next = scene.CreateObject("Next");
    // Switched off first, so the last check can pass only if Get turned it on.
    next.SetActive(false);
    stage::SceneObject& other = scene.CreateObject("Other");
    auto& second = other.AddBehaviour<SceneItem>();
    second.NextPlot = &next;
    second.Get();
    EXPECT_FALSE(other.ActiveSelf());
    EXPECT_TRUE(next.ActiveSelf());
}

}  // namespace
}  // namespace exploretest
