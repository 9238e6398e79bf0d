/*
 * Checks the path from authored JSON to working physics: a room template is parsed, read and
 * instantiated into a scene, and the components that result are compared field by field with the
 * text. The last part leaves the fields and asks the two physics worlds, so a component that was
 * filled in but never registered would still fail. The object that Instantiate returns is the room
 * itself, and the door and the character are looked up by name below it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Scene.h"
#include "engine/data/Template.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/physics/Physics3D.h"
#include "engine/physics/Rigidbody2D.h"

namespace stage {
namespace {

// A door as a room template would hold it (a trigger for the character, a flat box for taps)
// and a character body beside it.
TEST(PhysicsAuthoring, TemplatesCarryBodiesAndCollidersWithTheirFields) {
    std::vector<DataError> errors;
    auto made = Template::Read(Json::parse(R"({"$type": "Template", "Root": {
        "Name": "Room",
        "Children": [
          {"Name": "Door", "Transform": {"Position": [4, 0, 0]}, "Behaviours": [
            {"$type": "BoxCollider2D", "IsTrigger": true, "Size": [1.5, 3], "Offset": [0, 1.5]},
            {"$type": "BoxCollider", "Layer": 5, "Center": [0, 1.5, 0], "Size": [1.5, 3, 0]}]},
          {"Name": "Chara", "Behaviours": [
            {"$type": "Rigidbody2D", "BodyType": "Kinematic", "GravityScale": 0,
             "FixedRotation": true, "Mass": 2, "LinearDamping": 0.5, "AngularDamping": 0.25},
            {"$type": "CircleCollider2D", "Radius": 0.4, "Friction": 0, "Density": 3,
             "Restitution": 0.5},
            {"$type": "SphereCollider", "Radius": 0.6, "Center": [0, 1, 0]}]}]}})"),
                               "", "Room.json", errors);
    // The message is evaluated only when the assertion fails, so front() is not called on the
    // empty vector of a good read.
    ASSERT_TRUE(errors.empty()) << errors.front().Message;
    ASSERT_TRUE(made);

    Scene scene;
    SceneObject* room = made->Instantiate(scene);
    ASSERT_TRUE(room);
    SceneObject& door = room->GetTransform().Find("Door")->Object();
    SceneObject& chara = room->GetTransform().Find("Chara")->Object();

    // The door carries a 2D and a 3D box at once; each is fetched by its own type, so neither may
    // shadow the other.
    auto* trigger = door.Get<BoxCollider2D>();
    ASSERT_TRUE(trigger);
    EXPECT_TRUE(trigger->IsTrigger);
    EXPECT_EQ(trigger->Size, Vec2(1.5f, 3));
    EXPECT_EQ(trigger->Offset, Vec2(0, 1.5f));
    auto* tapArea = door.Get<BoxCollider>();
    ASSERT_TRUE(tapArea);
    EXPECT_EQ(tapArea->Layer, 5);
    EXPECT_EQ(tapArea->Center, Vec3(0, 1.5f, 0));
    EXPECT_EQ(tapArea->Size, Vec3(1.5f, 3, 0));

    auto* body = chara.Get<Rigidbody2D>();
    ASSERT_TRUE(body);
    EXPECT_EQ(body->BodyType, BodyType2D::Kinematic);
    EXPECT_EQ(body->GravityScale, 0);
    EXPECT_TRUE(body->FixedRotation);
    EXPECT_EQ(body->Mass, 2);
    EXPECT_EQ(body->LinearDamping, 0.5f);
    EXPECT_EQ(body->AngularDamping, 0.25f);
    auto* circle = chara.Get<CircleCollider2D>();
    ASSERT_TRUE(circle);
    EXPECT_EQ(circle->Radius, 0.4f);
    EXPECT_EQ(circle->Friction, 0);
    EXPECT_EQ(circle->Density, 3);
    EXPECT_EQ(circle->Restitution, 0.5f);
    auto* sphere = chara.Get<SphereCollider>();
    ASSERT_TRUE(sphere);
    EXPECT_EQ(sphere->Radius, 0.6f);
    EXPECT_EQ(sphere->Center, Vec3(0, 1, 0));

    // And they are live: the world holds both bodies, and a tap ray finds the door's area.
    ASSERT_TRUE(scene.GetSystem<Physics2D>());
    // The door has no Rigidbody2D, yet its 2D collider still counts as a body; the character's is
    // the other.
    EXPECT_EQ(scene.GetSystem<Physics2D>()->BodyCount(), 2u);
    RaycastHit hit;
    // The area is centred at (4, 1.5) and 1.5 by 3 in size, so it spans x 3.25 to 4.75 and y 0 to
    // 3, and the ray at (4.5, 2) goes through it. It has no depth and is still hit.
    ASSERT_TRUE(Physics3D::Get(scene).Raycast(Ray{{4.5f, 2, -10}, {0, 0, 1}}, hit));
    EXPECT_EQ(hit.Object(), &door);
}

}  // namespace
}  // namespace stage
