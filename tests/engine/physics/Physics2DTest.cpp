/*
 * Tests how Rigidbody2D components, transforms and the fixed-step 2D world stay in agreement. Each
 * test builds bodies through the Bodies fixture, runs whole frames or manual steps, and compares
 * the transform and velocity with values worked out by hand. Frame time is turned into steps of
 * kStep seconds, so fifty steps stand for one second throughout. Several tests set gravity to zero
 * so that only the velocity under test moves the body.
 */
#include "engine/physics/Physics2D.h"

#include <gtest/gtest.h>

#include "engine/core/Scene.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Rigidbody2D.h"

namespace stage {
namespace {

constexpr float kStep = 0.02f;
constexpr float kGravity = -10;

// Box2D integrates velocity first, then position: after n steps from rest a body has fallen
// g dt^2 n (n + 1) / 2.
float FallAfter(int steps) {
    // One step gives -10 * 0.0004 * 1 = -0.004, and fifty give -0.004 * 1275 = -5.1. The
    // continuous formula would give -5, which is too far off for the 1e-4 tolerance used below.
    return kGravity * kStep * kStep * float(steps) * float(steps + 1) / 2;
}

// The scene is declared before the physics reference because the reference's initialiser already
// adds the system to it.
class Bodies : public ::testing::Test {
protected:
    Scene scene;
    Physics2D& physics =
        scene.AddSystem<Physics2D>(scene, Physics2DSettings{.Gravity = {0, kGravity}});

    // The position is set before the Rigidbody2D is added, so the body starts where the test wants
    // it and not with a teleport from the origin.
    Rigidbody2D& MakeBody(std::string name, Vec3 position, BodyType2D type = BodyType2D::Dynamic) {
        SceneObject& object = scene.CreateObject(std::move(name));
        object.GetTransform().SetPosition(position);
        auto& body = object.AddBehaviour<Rigidbody2D>();
        body.BodyType = type;
        return body;
    }
    void RunFrames(int count, double delta = kStep) {
        for (int i = 0; i < count; ++i)
            scene.Frame(delta);
    }
};

// Delta is in seconds, and Delta times Frames comes to one second in each row.
struct Framing {
    double Delta;
    int Frames;
};

class FixedStep : public Bodies, public ::testing::WithParamInterface<Framing> {};

// However the frames slice the second, the world takes fifty steps of 1/50 s.
TEST_P(FixedStep, BodyFallsByTheFixedStepAmountWhateverTheFrameRate) {
    Rigidbody2D& body = MakeBody("Ball", {0, 10, 3});
    RunFrames(GetParam().Frames, GetParam().Delta);

    Vec3 position = body.GetTransform().Position();
    // After one second the ball is at 10 - 5.1 = 4.9, with a velocity of -10.
    EXPECT_NEAR(position.y, 10 + FallAfter(50), 1e-4);
    EXPECT_NEAR(body.Velocity().y, kGravity * kStep * 50, 1e-4);
    EXPECT_EQ(position.x, 0);
    EXPECT_EQ(position.z, 3) << "the depth is the transform's own";
}

INSTANTIATE_TEST_SUITE_P(Frames, FixedStep,
                         ::testing::Values(Framing{0.02, 50}, Framing{0.01, 100}, Framing{0.04, 25},
                                           Framing{1.0 / 60, 60}));

// A frame of one second would need 50 steps, but the cap lets 8 through, giving a velocity of
// -1.6. The next normal frame must add a single step, to -1.8; if the other 42 steps had been
// kept, it would run up to the cap again.
TEST_F(Bodies, LongFrameStepsAtMostTheCapAndDropsTheRest) {
    physics.Settings().MaxStepsPerFrame = 8;
    Rigidbody2D& body = MakeBody("Ball", {0, 0});
    scene.Frame(1.0);
    EXPECT_NEAR(body.Velocity().y, kGravity * kStep * 8, 1e-4);
    scene.Frame(kStep);
    EXPECT_NEAR(body.Velocity().y, kGravity * kStep * 9, 1e-4) << "the backlog was not dropped";

    // With a time scale of 0 the frames still run but bring no game time, so no step is due.
    scene.GetTime().SetTimeScale(0);
    RunFrames(10);
    EXPECT_NEAR(body.Velocity().y, kGravity * kStep * 9, 1e-4) << "a paused game stepped";
}

TEST_F(Bodies, KinematicBodyMovesByItsVelocityAndIgnoresGravity) {
    Rigidbody2D& body = MakeBody("Lift", {1, 0}, BodyType2D::Kinematic);
    body.SetVelocity({2, 0.5f});
    RunFrames(50);
    // One second at (2, 0.5) from (1, 0) ends at (3, 0.5).
    EXPECT_NEAR(body.GetTransform().Position().x, 3, 1e-4);
    EXPECT_NEAR(body.GetTransform().Position().y, 0.5f, 1e-4);
    EXPECT_EQ(body.Velocity(), Vec2(2, 0.5f));
}

TEST_F(Bodies, VelocitySetRightAfterATypeChangeApplies) {
    Rigidbody2D& body = MakeBody("Actor", {0, 0}, BodyType2D::Static);
    RunFrames(1);
    // No frame runs between these two lines. Box2D ignores a velocity given to a static body, so
    // the new type has to reach the body before the velocity does.
    body.BodyType = BodyType2D::Kinematic;
    body.SetVelocity({1, 0});
    RunFrames(50);
    EXPECT_NEAR(body.GetTransform().Position().x, 1, 1e-4);
}

TEST_F(Bodies, TransformMovedByCodeTeleportsTheBody) {
    physics.Settings().Gravity = {0, 0};
    Rigidbody2D& body = MakeBody("Runner", {0, 0});
    body.SetVelocity({1, 0});
    RunFrames(10);

    // Ten steps have taken the body to x = 0.2. The position written here must win over the
    // simulated one, and the next step then goes on from it, to 100.02.
    body.GetTransform().SetPosition({100, 5, 0});
    RunFrames(1);
    EXPECT_NEAR(body.GetTransform().Position().x, 100 + kStep, 1e-4);
    EXPECT_NEAR(body.GetTransform().Position().y, 5, 1e-4);
    EXPECT_NEAR(body.Velocity().x, 1, 1e-6) << "a teleport keeps the velocity";
}

TEST_F(Bodies, BodyUnderAMovedParentFollowsItAndWritesBackThroughIt) {
    physics.Settings().Gravity = {0, 0};
    SceneObject& parent = scene.CreateObject("Room");
    parent.GetTransform().SetPosition({10, 0, 0});
    parent.GetTransform().SetLocalScale({2, 2, 1});
    SceneObject& child = scene.CreateObject("Actor", &parent);
    auto& body = child.AddBehaviour<Rigidbody2D>();
    // The velocity is in world units, not the parent's: one second moves the child from x = 10 to
    // 11, which under a scale of 2 is a local offset of (11 - 10) / 2 = 0.5.
    body.SetVelocity({1, 0});
    RunFrames(50);
    EXPECT_NEAR(child.GetTransform().Position().x, 11, 1e-4);
    EXPECT_NEAR(child.GetTransform().LocalPosition().x, 0.5f, 1e-4);

    // The child's own local position is untouched, but its world position becomes -10 + 0.5 * 2 =
    // -9, and the body must start its next step from there.
    parent.GetTransform().SetPosition({-10, 0, 0});
    RunFrames(1);
    EXPECT_NEAR(child.GetTransform().Position().x, -9 + kStep, 1e-4);
}

TEST_F(Bodies, RotationIsWrittenAboutZUnlessFixed) {
    physics.Settings().Gravity = {0, 0};
    Rigidbody2D& spinner = MakeBody("Spinner", {0, 0});
    // Angular velocity is in degrees per second, so fifty steps turn the spinner by 90 degrees.
    spinner.SetAngularVelocity(90);
    Rigidbody2D& fixed = MakeBody("Fixed", {5, 0});
    fixed.FixedRotation = true;
    fixed.SetAngularVelocity(90);
    RunFrames(50);
    EXPECT_NEAR(spinner.GetTransform().EulerAngles().z, 90, 0.01);
    EXPECT_NEAR(fixed.GetTransform().EulerAngles().z, 0, 1e-6);
}

TEST_F(Bodies, DynamicBodyLandsOnAStaticColliderWithoutABody) {
    SceneObject& ground = scene.CreateObject("Ground");
    ground.GetTransform().SetPosition({0, -0.5f, 0});
    // The box is 1 high and centred at y = -0.5, so its top lies at y = 0 and a ball of radius 0.5
    // comes to rest with its centre at 0.5.
    ground.AddBehaviour<BoxCollider2D>().Size = {20, 1};
    Rigidbody2D& ball = MakeBody("Ball", {0, 2});
    ball.FixedRotation = true;
    ball.Object().AddBehaviour<CircleCollider2D>().Radius = 0.5f;
    RunFrames(150);
    EXPECT_NEAR(ball.GetTransform().Position().y, 0.5f, 0.02);
    EXPECT_NEAR(ball.Velocity().y, 0, 0.01);
    EXPECT_EQ(ground.GetTransform().Position().y, -0.5f) << "a static collider was moved";
}

TEST_F(Bodies, ManualSimulationStepsOnlyWhenAsked) {
    physics.SetAutoSimulation(false);
    Rigidbody2D& body = MakeBody("Ball", {0, 0});
    RunFrames(10);
    EXPECT_EQ(body.GetTransform().Position().y, 0);

    // This is one step of 0.1 s, not five of 0.02: the fall is 10 * 0.1 * 0.1 = 0.1, where five
    // small steps would give 0.06.
    physics.Simulate(0.1f);
    EXPECT_NEAR(body.Velocity().y, kGravity * 0.1f, 1e-5);
    EXPECT_NEAR(body.GetTransform().Position().y, kGravity * 0.01f, 1e-5);

    // The ten frames run while automatic stepping was off must leave no time to catch up on, so a
    // single step follows.
    physics.SetAutoSimulation(true);
    RunFrames(1);
    EXPECT_NEAR(body.Velocity().y, kGravity * (0.1f + kStep), 1e-5);
}

TEST_F(Bodies, VelocitySurvivesDeactivation) {
    physics.Settings().Gravity = {0, 0};
    Rigidbody2D& body = MakeBody("Actor", {0, 0});
    body.SetVelocity({3, 1});
    RunFrames(5);
    // Deactivation takes the body out of the world at once, without waiting for a frame. Its
    // velocity has to be kept elsewhere and given back on activation.
    body.Object().SetActive(false);
    EXPECT_FALSE(body.IsSimulated());
    EXPECT_EQ(physics.BodyCount(), 0u);
    Vec3 parked = body.GetTransform().Position();
    RunFrames(5);
    EXPECT_EQ(body.GetTransform().Position(), parked);

    body.Object().SetActive(true);
    EXPECT_NEAR(body.Velocity().x, 3, 1e-6);
    RunFrames(50);
    EXPECT_NEAR(body.GetTransform().Position().x, parked.x + 3, 1e-4);
}

TEST_F(Bodies, ColliderKeepsItsBodyWhenTheRigidbodyGoesAndComesBack) {
    physics.Settings().Gravity = {0, 0};
    Rigidbody2D& body = MakeBody("Crate", {0, 0});
    auto& box = body.Object().AddBehaviour<BoxCollider2D>();
    EXPECT_EQ(box.AttachedRigidbody(), &body);
    body.SetVelocity({1, 0});
    RunFrames(10);

    // The collider needs a body to hang on, so it stays in the world as a static one and stops
    // moving. Enabling the Rigidbody2D again brings back the velocity of 1 set earlier, so ten
    // steps add 0.2.
    body.SetEnabled(false);
    EXPECT_EQ(box.AttachedRigidbody(), nullptr);
    EXPECT_EQ(physics.BodyCount(), 1u) << "the collider stays, static";
    float x = body.GetTransform().Position().x;
    RunFrames(10);
    EXPECT_EQ(body.GetTransform().Position().x, x);

    body.SetEnabled(true);
    RunFrames(10);
    EXPECT_NEAR(body.GetTransform().Position().x, x + 10 * kStep, 1e-4);

    scene.Destroy(body.Object());
    EXPECT_EQ(physics.BodyCount(), 0u);
}

}  // namespace
}  // namespace stage
