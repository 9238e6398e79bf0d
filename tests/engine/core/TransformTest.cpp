/*
 * Checks how transforms combine with their parents, what reparenting preserves, and how siblings
 * and paths are looked up. Expected positions follow one rule: a local point is scaled, rotated
 * and then moved by its parent, and the inverse undoes those steps backwards.
 */
#include <gtest/gtest.h>

#include "engine/core/Scene.h"

namespace stage {
namespace {

// Compares with a tolerance, since rotations and divisions in float rarely come out exact.
void ExpectNear(Vec3 actual, Vec3 expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

TEST(TransformTest, WorldPlacementComposesParentPositionRotationAndScale) {
    Scene scene;
    Transform& parent = scene.CreateObject("P").GetTransform();
    Transform& child = scene.CreateObject("C", &parent.Object()).GetTransform();
    parent.SetLocalPosition({10, 0, 0});
    parent.SetLocalEulerAngles({0, 0, 90});
    parent.SetLocalScale({2, 2, 1});
    child.SetLocalPosition({1, 0, 0});

    // The local point (1, 0, 0) is scaled to (2, 0, 0), turned 90 degrees to (0, 2, 0) and moved
    // to (10, 2, 0).
    ExpectNear(child.Position(), {10, 2, 0});
    EXPECT_NEAR(child.EulerAngles().z, 90, 1e-3f);
    ExpectNear(child.LossyScale(), {2, 2, 1});
    ExpectNear(parent.InverseTransformPoint(child.Position()), {1, 0, 0});

    // Setting a world position works backwards: minus the parent's position it is (0, 4, 0),
    // turned back (4, 0, 0), divided by the scale (2, 0, 0).
    child.SetPosition({10, 4, 0});
    ExpectNear(child.LocalPosition(), {2, 0, 0});
}

TEST(TransformTest, ReparentingKeepsWorldPlacementOrLocalValues) {
    Scene scene;
    Transform& a = scene.CreateObject("A").GetTransform();
    Transform& b = scene.CreateObject("B").GetTransform();
    Transform& item = scene.CreateObject("Item", &a.Object()).GetTransform();
    a.SetLocalPosition({5, 5, 0});
    b.SetLocalPosition({-3, 1, 0});
    b.SetLocalScale({0.5f, 0.5f, 1});
    item.SetLocalPosition({1, 1, 0});

    // The item stays at world (6, 6, 0), so its local position under b becomes (6 + 3) / 0.5 = 18
    // and (6 - 1) / 0.5 = 10.
    item.SetParent(&b, Placement::KeepWorld);
    ExpectNear(item.Position(), {6, 6, 0});
    ExpectNear(item.LocalPosition(), {18, 10, 0});
    ExpectNear(item.LossyScale(), {1, 1, 1});

    // Now the local values stay and the world position moves: 5 + 18 = 23 and 5 + 10 = 15.
    item.SetParent(&a, Placement::KeepLocal);
    ExpectNear(item.LocalPosition(), {18, 10, 0});
    ExpectNear(item.Position(), {23, 15, 0});
    ASSERT_EQ(a.ChildCount(), 1u);
    EXPECT_EQ(b.ChildCount(), 0u);

    // With no placement given the world position is kept, and the item becomes a third root.
    item.SetParent(nullptr);
    ExpectNear(item.Position(), {23, 15, 0});
    EXPECT_EQ(a.ChildCount(), 0u);
    EXPECT_EQ(scene.Roots().size(), 3u);
}

TEST(TransformTest, ReparentingUnderAnInactiveParentDeactivates) {
    Scene scene;
    SceneObject& hidden = scene.CreateObject("Hidden");
    hidden.SetActive(false);
    SceneObject& item = scene.CreateObject("Item");
    item.GetTransform().SetParent(&hidden.GetTransform());
    EXPECT_FALSE(item.ActiveInHierarchy());
    item.GetTransform().SetParent(nullptr);
    EXPECT_TRUE(item.ActiveInHierarchy());
}

TEST(TransformTest, SiblingOrderAndPathLookup) {
    Scene scene;
    SceneObject& root = scene.CreateObject("Root");
    SceneObject& first = scene.CreateObject("First", &root);
    SceneObject& second = scene.CreateObject("Second", &root);
    scene.CreateObject("Leaf", &second);
    EXPECT_EQ(second.GetTransform().SiblingIndex(), 1u);
    // Moves First behind Second, so index 0 now belongs to Second.
    first.GetTransform().SetAsLastSibling();
    EXPECT_EQ(root.GetTransform().Child(0), &second.GetTransform());
    EXPECT_EQ(&root.GetTransform().Find("Second/Leaf")->Object(), scene.Find("Leaf"));
    EXPECT_EQ(root.GetTransform().Find("Second/Nothing"), nullptr);
}

TEST(TransformDeathTest, ParentingUnderADescendantNamesTheMistake) {
    Scene scene;
    SceneObject& root = scene.CreateObject("Root");
    SceneObject& leaf = scene.CreateObject("Leaf", &root);
    EXPECT_DEATH(root.GetTransform().SetParent(&leaf.GetTransform()),
                 "under its own descendant 'Leaf'");
}

}  // namespace
}  // namespace stage
