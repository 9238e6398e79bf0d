#include "engine/render/Camera.h"

#include <gtest/gtest.h>

#include "engine/core/Scene.h"
#include "engine/render/CameraRig.h"
#include "engine/render/Renderer.h"

namespace stage {
namespace {

void ExpectNear(Vec3 actual, Vec3 expected, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-4f) << what;
}

TEST(CameraTest, ConvertsBetweenScreenAndWorld) {
    Scene scene;
    scene.AddSystem<Renderer>(scene, RendererDef{.Headless = true, .Width = 1000, .Height = 500});
    SceneObject& object = scene.CreateObject("Camera");
    object.GetTransform().SetPosition({3, 2, -10});
    auto& camera = object.AddBehaviour<Camera>();
    camera.SetOrthographicSize(5);  // 10 units high on 500 pixels: 50 pixels per unit

    EXPECT_FLOAT_EQ(camera.PixelsPerUnit(), 50);
    EXPECT_EQ(camera.ViewSize(), Vec2(20, 10));
    ExpectNear(camera.ScreenToWorldPoint({500, 250, 10}), {3, 2, 0}, "centre");
    ExpectNear(camera.ScreenToWorldPoint({0, 0, 0}), {-7, -3, -10}, "bottom left corner");
    ExpectNear(camera.ScreenToWorldPoint({600, 300, 10}), {5, 3, 0}, "up and right");
    ExpectNear(camera.WorldToScreenPoint({5, 3, 0}), {600, 300, 10}, "back to the screen");
    Ray ray = camera.ScreenPointToRay({600, 300});
    ExpectNear(ray.Origin, {5, 3, -10}, "ray origin on the camera's plane");
    ExpectNear(ray.Direction, {0, 0, 1}, "ray along the view");
}

TEST(CameraTest, MainCameraIsTheFirstActiveOneMarkedMain) {
    Scene scene;
    EXPECT_EQ(Camera::Main(scene), nullptr);
    auto& ui = scene.CreateObject("UICamera").AddBehaviour<Camera>();
    ui.IsMain = false;
    EXPECT_EQ(Camera::Main(scene), &ui) << "with no main camera, any active one";
    auto& off = scene.CreateObject("Off").AddBehaviour<Camera>();
    off.Object().SetActive(false);
    auto& world = scene.CreateObject("World").AddBehaviour<Camera>();
    EXPECT_EQ(Camera::Main(scene), &world);
    world.SetEnabled(false);
    EXPECT_EQ(Camera::Main(scene), &ui);
}

// Rooms each have a rig; the story switches rooms by activating one rig and deactivating the
// others, and the camera must show the active room's target.
TEST(CameraTest, TheLiveRigPlacesTheCameraOnItsTarget) {
    Scene scene;
    scene.AddSystem<Renderer>(scene, RendererDef{.Headless = true});
    SceneObject& cameraObject = scene.CreateObject("Camera");
    cameraObject.GetTransform().SetPosition({0, 0, -10});
    cameraObject.AddBehaviour<Camera>();
    SceneObject& targetA = scene.CreateObject("TargetA");
    targetA.GetTransform().SetPosition({10, 1, 0});
    SceneObject& targetB = scene.CreateObject("TargetB");
    targetB.GetTransform().SetPosition({50, 2, 0});
    auto makeRig = [&](const char* name, SceneObject& target) -> CameraRig& {
        auto& rig = scene.CreateObject(name).AddBehaviour<CameraRig>();
        rig.Follow = &target;
        return rig;
    };
    CameraRig& rigA = makeRig("RigA", targetA);
    CameraRig& rigB = makeRig("RigB", targetB);
    auto cameraAt = [&] {
        scene.Frame(1.0 / 60);
        return cameraObject.GetTransform().Position();
    };

    EXPECT_EQ(CameraRig::Live(scene), &rigB) << "equal priority: the one enabled last";
    ExpectNear(cameraAt(), {50, 2, -10}, "on B's target, keeping its depth");

    rigB.Object().SetActive(false);
    ExpectNear(cameraAt(), {10, 1, -10}, "B gone: on A's target");
    targetA.GetTransform().SetPosition({12, 1, 0});
    ExpectNear(cameraAt(), {12, 1, -10}, "following A's target as it moves");

    rigB.Object().SetActive(true);
    ExpectNear(cameraAt(), {50, 2, -10}, "B back: the most recently enabled");
    rigA.SetPriority(20);
    ExpectNear(cameraAt(), {12, 1, -10}, "higher priority wins");
}

}  // namespace
}  // namespace stage
