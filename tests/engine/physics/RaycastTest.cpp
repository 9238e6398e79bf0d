/*
 * Tests 3D ray casts against box and sphere colliders: the order of hits, layer masks,
 * caller-supplied buffers, placement under transformed parents, and what a cast leaves out. The
 * Raycasts fixture makes the colliders and turns hit lists into object names, so most results read
 * as a list in hit order. No frame is run here, so colliders must be found, moved or dropped as
 * soon as the scene changes. Most rays start at z = -10 and run along +z, which makes expected
 * distances easy to derive from a collider's front face.
 */
#include "engine/physics/Physics3D.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"

namespace stage {
namespace {

// Camera rays of a 2D game: from in front of the scene, straight along +z.
Ray CameraRay(float x, float y) {
    // The distance of a hit is the z of the struck surface plus 10. A unit box at z = -2 has its
    // front face at -2.5 and is hit at 7.5.
    return Ray{{x, y, -10}, {0, 0, 1}};
}

// The base of the plain tests and of both parameterised suites, so each test starts from a scene
// of its own.
class Raycasts : public ::testing::Test {
protected:
    Scene scene;

    BoxCollider& MakeBox(std::string name, Vec3 position, int layer = 0,
                         SceneObject* parent = nullptr) {
        SceneObject& object = scene.CreateObject(std::move(name), parent);
        // SetPosition takes a world position, so a box made under a parent still lands at the
        // given coordinates.
        object.GetTransform().SetPosition(position);
        auto& box = object.AddBehaviour<BoxCollider>();
        box.Layer = layer;
        return box;
    }
    Physics3D& Physics() { return Physics3D::Get(scene); }

    static std::vector<std::string> Names(std::span<const RaycastHit> hits) {
        std::vector<std::string> names;
        for (const RaycastHit& hit : hits)
            names.push_back(hit.Object() ? hit.Object()->Name() : "<none>");
        return names;
    }
};

// The colliders are made in an order that differs from their distances, so the result has to be
// sorted. Both tie boxes have their front face at z = 0.5, a distance of 10.5, and their x offsets
// of 0.2 either way leave both across the ray. The box named aside starts at x = 2.5 and is
// missed.
TEST_F(Raycasts, AllHitsComeNearestFirstWithTiesInEnablingOrder) {
    MakeBox("far", {0, 0, 5});
    MakeBox("near", {0, 0, -2});
    MakeBox("tieFirst", {0.2f, 0, 1});
    SceneObject& ball = scene.CreateObject("ball");
    ball.GetTransform().SetPosition({0, 0, 3});
    ball.AddBehaviour<SphereCollider>().Radius = 1;
    MakeBox("tieSecond", {-0.2f, 0, 1});
    MakeBox("aside", {3, 0, 0});

    std::vector<RaycastHit> hits = Physics().RaycastAll(CameraRay(0, 0));
    EXPECT_EQ(Names(hits),
              (std::vector<std::string>{"near", "tieFirst", "tieSecond", "ball", "far"}));
    ASSERT_EQ(hits.size(), 5u);
    EXPECT_FLOAT_EQ(hits[0].Distance, 7.5f);
    // The ball's centre is at z = 3 and its radius is 1, so the ray enters it at z = 2, a distance
    // of 12.
    EXPECT_FLOAT_EQ(hits[3].Distance, 12);
    EXPECT_FLOAT_EQ(hits[3].Point.z, 2);
    EXPECT_FLOAT_EQ(hits[4].Point.z, 4.5f);

    // The direction has length 3. Distances stay in world units, as if it had been normalised
    // first.
    std::vector<RaycastHit> longer = Physics().RaycastAll(Ray{{0, 0, -10}, {0, 0, 3}});
    ASSERT_EQ(longer.size(), 5u);
    EXPECT_FLOAT_EQ(longer[0].Distance, 7.5f) << "a direction longer than 1 scaled the distances";
}

// Expected lists the names in hit order, nearest first; an empty list means that nothing may be
// hit.
struct MaskCase {
    const char* Name;
    uint32_t Mask;
    std::vector<std::string> Expected;
};
// GoogleTest finds this overload by argument-dependent lookup and prints the case by its name
// instead of dumping its bytes.
void PrintTo(const MaskCase& c, std::ostream* out) {
    *out << c.Name;
}

class LayerMasks : public Raycasts, public ::testing::WithParamInterface<MaskCase> {};

TEST_P(LayerMasks, OnlyCollidersOnTheMaskedLayersAreHit) {
    // The four boxes stand behind one another on the same ray, so the mask alone decides which of
    // them are reported. Layer 31 takes the top bit of the 32-bit mask.
    MakeBox("default", {0, 0, 0}, 0);
    MakeBox("ignored", {0, 0, 1}, Layers::IgnoreRaycast);
    MakeBox("ui", {0, 0, 2}, 5);
    MakeBox("top", {0, 0, 3}, 31);
    EXPECT_EQ(Names(Physics().RaycastAll(CameraRay(0, 0), Physics3D::Unlimited, GetParam().Mask)),
              GetParam().Expected);
}

// The default mask differs from All only by the IgnoreRaycast box, and a mask of 0 selects no
// layer at all. The lambda at the end turns each Name into a part of the test's name, so names
// must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Masks, LayerMasks,
    ::testing::Values(MaskCase{"Default", Layers::DefaultRaycastLayers, {"default", "ui", "top"}},
                      MaskCase{"All", Layers::All, {"default", "ignored", "ui", "top"}},
                      MaskCase{"One", Layers::Bit(5), {"ui"}},
                      MaskCase{"Highest", Layers::Bit(31), {"top"}},
                      MaskCase{"IgnoreOnly", Layers::Bit(Layers::IgnoreRaycast), {"ignored"}},
                      MaskCase{"None", 0, {}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(Raycasts, NonAllocKeepsTheNearestHitsThatFitAndTouchesNothingBeyond) {
    // Enabled farthest first, so a buffer that kept the first hits found would keep the far ones.
    for (int i = 5; i >= 1; --i)
        MakeBox("box" + std::to_string(i), {0, 0, float(i) * 2});

    // Five boxes are on the ray but there is room for three. The return value is the number of
    // entries written, not the number of colliders hit.
    std::array<RaycastHit, 3> small;
    ASSERT_EQ(Physics().RaycastNonAlloc(CameraRay(0, 0), small), 3u);
    EXPECT_EQ(Names(small), (std::vector<std::string>{"box1", "box2", "box3"}));
    // box1 is at z = 2 with its front face at 1.5, hence 11.5.
    EXPECT_FLOAT_EQ(small[0].Distance, 11.5f);

    std::array<RaycastHit, 8> large;
    // Marks the first entry after the five expected hits with a distance that no cast can produce,
    // so that a stray write shows up.
    large[5].Distance = -1;
    ASSERT_EQ(Physics().RaycastNonAlloc(CameraRay(0, 0), large), 5u);
    EXPECT_EQ(Names(std::span(large).first(5)),
              (std::vector<std::string>{"box1", "box2", "box3", "box4", "box5"}));
    EXPECT_EQ(large[5].Distance, -1) << "an entry past the count was written";

    // An empty buffer is allowed and gives a count of 0.
    EXPECT_EQ(Physics().RaycastNonAlloc(CameraRay(0, 0), std::span<RaycastHit>()), 0u);
    RaycastHit nearest;
    // The single-hit form must pick the same box as the first entry of the sorted forms, although
    // box1 was enabled last.
    ASSERT_TRUE(Physics().Raycast(CameraRay(0, 0), nearest));
    EXPECT_EQ(nearest.Object()->Name(), "box1");
}

// One collider under one parent, met by one ray. An empty Distance means that the ray must miss.
struct PlacementCase {
    const char* Name;
    Vec3 ParentPosition, ParentEuler, ParentScale;
    bool Sphere;
    Vec3 LocalPosition;
    Vec3 Size;  // a sphere's radius is Size.x
    Ray Cast;
    std::optional<float> Distance;
};
void PrintTo(const PlacementCase& c, std::ostream* out) {
    *out << c.Name;
}

// Takes just the scene from the fixture and builds its parent and child by hand, because MakeBox
// places objects in world space and these cases need a local position.
class Placement : public Raycasts, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(Placement, ColliderFollowsItsParentsRotationAndScale) {
    const PlacementCase& c = GetParam();
    SceneObject& parent = scene.CreateObject("parent");
    parent.GetTransform().SetPosition(c.ParentPosition);
    parent.GetTransform().SetEulerAngles(c.ParentEuler);
    parent.GetTransform().SetLocalScale(c.ParentScale);
    SceneObject& child = scene.CreateObject("child", &parent);
    // The local position is turned and scaled by the parent, and the size of the collider is
    // scaled with it. The child keeps its own rotation and scale at their defaults, so the parent
    // accounts for the whole effect.
    child.GetTransform().SetLocalPosition(c.LocalPosition);
    if (c.Sphere)
        child.AddBehaviour<SphereCollider>().Radius = c.Size.x;
    else
        child.AddBehaviour<BoxCollider>().Size = c.Size;

    std::vector<RaycastHit> hits = Physics().RaycastAll(c.Cast);
    // RaycastAll is used so that a collider reported twice would fail as well. The return on the
    // next line keeps a miss from reading an empty optional or an empty vector.
    ASSERT_EQ(hits.size(), c.Distance ? 1u : 0u);
    if (!c.Distance) return;
    EXPECT_NEAR(hits[0].Distance, *c.Distance, 1e-4);
    // GetPoint can be given the distance directly because the rays in the table have directions of
    // length 1.
    Vec3 expectedPoint = c.Cast.GetPoint(*c.Distance);
    EXPECT_NEAR(Vec3::Distance(hits[0].Point, expectedPoint), 0, 1e-4);
}

// Serves the rows below both as the scale of an unscaled parent and as the size of a unit box.
const Vec3 kOne{1, 1, 1};

// Hits and misses come in pairs on either side of an edge where possible. In the turned pair, the
// local offset (2, 0, 0) becomes (0, 2, 0) and the box stands at (10, 2); the miss aims at (12,
// 0), where it would be if the rotation were ignored. The stretched pair aims 0.1 either side of x
// = 4.5. The edge of the cube turned about y is sqrt(0.5) from its centre. The slanted ray meets a
// box of half size 1 at its corner, sqrt(2) from the centre, at a distance of about 8.586.
INSTANTIATE_TEST_SUITE_P(Parents, Placement,
                         ::testing::Values(
                             // Turned a quarter about z: the child's local x offset points up.
                             PlacementCase{"TurnedParentHit",
                                           {10, 0, 0},
                                           {0, 0, 90},
                                           kOne,
                                           false,
                                           {2, 0, 0},
                                           kOne,
                                           CameraRay(10, 2),
                                           9.5f},
                             PlacementCase{"TurnedParentMiss",
                                           {10, 0, 0},
                                           {0, 0, 90},
                                           kOne,
                                           false,
                                           {2, 0, 0},
                                           kOne,
                                           CameraRay(12, 0),
                                           std::nullopt},
                             // Stretched three times along x: the box spans x 1.5 to 4.5.
                             PlacementCase{"StretchedInside",
                                           {0, 0, 0},
                                           {0, 0, 0},
                                           {3, 1, 1},
                                           false,
                                           {1, 0, 0},
                                           kOne,
                                           CameraRay(4.4f, 0),
                                           9.5f},
                             PlacementCase{"StretchedOutside",
                                           {0, 0, 0},
                                           {0, 0, 0},
                                           {3, 1, 1},
                                           false,
                                           {1, 0, 0},
                                           kOne,
                                           CameraRay(4.6f, 0),
                                           std::nullopt},
                             // Turned 45 degrees about y: the ray meets an edge of the cube first.
                             PlacementCase{"EdgeOn",
                                           {0, 0, 0},
                                           {0, 45, 0},
                                           kOne,
                                           false,
                                           {0, 0, 0},
                                           kOne,
                                           CameraRay(0, 0),
                                           10 - std::sqrt(0.5f)},
                             // A flat rectangle in the picture plane, as a 2D item's hit area.
                             PlacementCase{"FlatRectangle",
                                           {0, 0, 0},
                                           {0, 0, 30},
                                           {2, 2, 1},
                                           false,
                                           {0, 0, 0},
                                           {1, 1, 0},
                                           CameraRay(0.5f, 0.5f),
                                           10},
                             // A sphere takes the largest scale: radius 0.5 * 4 = 2.
                             PlacementCase{"TallSphereHit",
                                           {0, 0, 0},
                                           {0, 0, 0},
                                           {1, 4, 1},
                                           true,
                                           {0, 0, 0},
                                           {0.5f, 0, 0},
                                           CameraRay(1.9f, 0),
                                           10 - std::sqrt(4 - 1.9f * 1.9f)},
                             PlacementCase{"TallSphereMiss",
                                           {0, 0, 0},
                                           {0, 0, 0},
                                           {1, 4, 1},
                                           true,
                                           {0, 0, 0},
                                           {0.5f, 0, 0},
                                           CameraRay(2.1f, 0),
                                           std::nullopt},
                             // A sideways ray, not along any axis of a turned box.
                             PlacementCase{"SlantedRay",
                                           {0, 0, 0},
                                           {0, 0, 45},
                                           kOne,
                                           false,
                                           {0, 0, 0},
                                           {2, 2, 2},
                                           Ray{{-10, 0, 0}, {1, 0, 0}},
                                           10 - std::sqrt(2.0f)}),
                         [](const auto& info) { return std::string(info.param.Name); });

// Each object but the last is left out for a different reason, and all but the limit of 30 apply
// without any special argument to the cast.
TEST_F(Raycasts, WhatACastDoesNotSee) {
    MakeBox("around", {0, 0, -10}).Size = {4, 4, 4};  // holds the ray's origin
    MakeBox("behind", {0, 0, -20});
    // Its front face is at a distance of 59.5, past the limit of 30 used below, while that of the
    // seen box is at 14.5.
    MakeBox("beyond", {0, 0, 50});
    MakeBox("inactive", {0, 0, 1}).Object().SetActive(false);
    MakeBox("disabled", {0, 0, 2}).SetEnabled(false);
    BoxCollider& flat = MakeBox("flattened", {0, 0, 3});
    // A scale of 0 across the ray leaves nothing to hit. This is not the same as the FlatRectangle
    // case, where a Size of 0 along the ray can still be hit.
    flat.Object().GetTransform().SetLocalScale({0, 1, 1});
    BoxCollider& destroyed = MakeBox("destroyed", {0, 0, 4});
    // No frame follows, so destruction has to take the collider off the list at once.
    scene.Destroy(destroyed.Object());
    MakeBox("seen", {0, 0, 5});

    EXPECT_EQ(Names(Physics().RaycastAll(CameraRay(0, 0), 30)), std::vector<std::string>{"seen"});
    // A direction of length 0 cannot be normalised; the cast reports no hits.
    EXPECT_EQ(Names(Physics().RaycastAll(Ray{{0, 0, -10}, {0, 0, 0}})), std::vector<std::string>{})
        << "a ray without a direction";
    // Eight were made, and the inactive, disabled and destroyed ones are gone. The flattened box
    // still counts although no ray meets it.
    EXPECT_EQ(Physics().ColliderCount(), 5u)
        << "only enabled colliders on active objects are listed";
}

}  // namespace
}  // namespace stage
