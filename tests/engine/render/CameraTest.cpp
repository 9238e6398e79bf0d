#include "engine/render/Camera.h"

#include <gtest/gtest.h>

#include <cmath>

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

// The follow rig a walking view needs: smooth following, bounds, and blends between rigs.
class CameraRigTest : public testing::Test {
protected:
    // 64 frames a second: a time constant of 0.5 s is 32 whole frames.
    static constexpr double kDt = 1.0 / 64;

    void SetUp() override {
        scene.AddSystem<Renderer>(scene, RendererDef{.Headless = true});  // a 19.2 x 10.8 view
        SceneObject& cameraObject = scene.CreateObject("Camera");
        cameraObject.GetTransform().SetPosition({0, 0, -10});
        camera = &cameraObject.AddBehaviour<Camera>();
        target = &scene.CreateObject("Target");
    }
    CameraRig& MakeRig(const char* name) {
        auto& rig = scene.CreateObject(name).AddBehaviour<CameraRig>();
        rig.Follow = target;
        return rig;
    }
    void Frames(int count) {
        for (int i = 0; i < count; ++i)
            scene.Frame(kDt);
    }
    float CameraX() const { return camera->GetTransform().Position().x; }

    Scene scene;
    Camera* camera = nullptr;
    SceneObject* target = nullptr;
};

TEST_F(CameraRigTest, DampingIsATimeConstantWhateverTheFrameRate) {
    CameraRig& rig = MakeRig("Rig");
    rig.Damping = 0.5f;
    Frames(1);
    ASSERT_FLOAT_EQ(CameraX(), 0);

    target->GetTransform().SetPosition({10, 0, 0});
    Frames(32);  // one time constant
    EXPECT_NEAR(CameraX(), 10 * (1 - std::exp(-1.0)), 1e-3) << "about 63% of the step";
    EXPECT_NEAR(rig.GetTransform().Position().x, CameraX(), 1e-6) << "the camera is on the rig";

    // The same time cut into frames four times as long covers the same distance.
    Scene coarse;
    coarse.AddSystem<Renderer>(coarse, RendererDef{.Headless = true});
    SceneObject& goal = coarse.CreateObject("Target");
    auto& slow = coarse.CreateObject("Rig").AddBehaviour<CameraRig>();
    slow.Follow = &goal;
    slow.Damping = 0.5f;
    coarse.Frame(kDt);
    goal.GetTransform().SetPosition({10, 0, 0});
    for (int i = 0; i < 8; ++i)
        coarse.Frame(4 * kDt);
    EXPECT_NEAR(slow.GetTransform().Position().x, 10 * (1 - std::exp(-1.0)), 1e-3);

    // It lands on its goal rather than creeping on, so an idle view stops redrawing.
    Frames(64 * 10);
    EXPECT_EQ(CameraX(), 10);
    Renderer& renderer = *Renderer::Of(scene);
    uint64_t version = scene.VisualVersion();
    Frames(3);
    EXPECT_EQ(scene.VisualVersion(), version) << renderer.FramesDrawn();
}

TEST_F(CameraRigTest, BoundsKeepTheViewInsideTheRoom) {
    CameraRig& rig = MakeRig("Rig");
    rig.Bounds = CameraBounds{.Min = {-20, -5.4f}, .Max = {20, 5.4f}};
    rig.Damping = 0.1f;
    const float halfWidth = camera->ViewSize().x / 2;
    ASSERT_FLOAT_EQ(halfWidth, 9.6f);
    // Walking from one end of the room to the other and past it, the view never shows past a
    // bound, on the way or at rest.
    for (float x = -30; x <= 30; x += 0.5f) {
        target->GetTransform().SetPosition({x, 3, 0});
        Frames(2);
        EXPECT_GE(CameraX() - halfWidth, -20 - 1e-4f) << "target at " << x;
        EXPECT_LE(CameraX() + halfWidth, 20 + 1e-4f) << "target at " << x;
        EXPECT_FLOAT_EQ(camera->GetTransform().Position().y, 0)
            << "the bounds are the view's height";
    }
    Frames(64 * 5);
    EXPECT_NEAR(CameraX(), 20 - halfWidth, 1e-4f) << "resting against the right bound";

    // A room narrower than the view (a wide screen) is shown centred and drawn closer, exactly
    // as wide as the room, so that nothing past its sides shows; the view leaves the room's
    // height neither.
    rig.Bounds = CameraBounds{.Min = {100, -5.4f}, .Max = {110, 5.4f}};
    Frames(64 * 5);
    EXPECT_NEAR(CameraX(), 105, 1e-4f);
    EXPECT_NEAR(camera->ViewSize().x, 10, 1e-4f);
    EXPECT_LE(camera->ViewSize().y, 10.8f);
    rig.Object().SetActive(false);
    Frames(1);
    EXPECT_NEAR(camera->ViewSize().x, 19.2f, 1e-4f) << "without a live rig, the whole view again";
}

TEST_F(CameraRigTest, TheLiveRigChangesByCutOrByBlend) {
    SceneObject& other = scene.CreateObject("OtherTarget");
    other.GetTransform().SetPosition({10, 0, 0});
    CameraRig& first = MakeRig("First");
    CameraRig& second = MakeRig("Second");
    second.Follow = &other;
    second.Object().SetActive(false);
    Frames(1);
    ASSERT_EQ(CameraX(), 0);

    // A blend of 0 cuts in the frame the rig changes.
    second.Object().SetActive(true);
    first.Object().SetActive(false);
    Frames(1);
    EXPECT_EQ(CameraX(), 10);

    // A blend of one second is half way after half a second, and there after one.
    first.BlendTime = 1;
    first.Object().SetActive(true);
    second.Object().SetActive(false);
    Frames(32);
    EXPECT_NEAR(CameraX(), 5, 1e-4);
    Frames(31);
    EXPECT_GT(CameraX(), 0);
    Frames(1);
    EXPECT_EQ(CameraX(), 0);

    // Priority still decides which rig is live; the blend follows it.
    second.Object().SetActive(true);
    second.SetPriority(5);
    Frames(1);
    EXPECT_EQ(CameraRig::Live(scene), &first);
    EXPECT_EQ(CameraX(), 0);
}

}  // namespace
}  // namespace stage
