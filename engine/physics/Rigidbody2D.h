#pragma once

#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"
#include "engine/data/Enum.h"
#include "engine/data/Record.h"

class b2Body;

namespace stage {

enum class BodyType2D {
    Dynamic,    // moved by gravity, velocity and collisions
    Kinematic,  // moved by its velocity only; pushes dynamic bodies, nothing pushes it
    Static,     // stays where its transform puts it
};
STAGE_ENUM(BodyType2D, Dynamic, Kinematic, Static)

// Puts its scene object under 2D physics, together with the colliders on the same object.
// The body and the transform stay in step both ways: after each physics step the body's
// position and rotation (about z) are written to the transform, and a transform moved by code
// in between moves the body there (a teleport) before the next step.
//
// Fields may be changed at any time; the physics world picks them up before its next step
// (a velocity set right after changing BodyType applies to the new type).
class Rigidbody2D final : public Behaviour {
    STAGE_BEHAVIOUR(Rigidbody2D, Behaviour)

public:
    BodyType2D BodyType = BodyType2D::Dynamic;
    float GravityScale = 1;
    bool FixedRotation = false;
    // The mass of a dynamic body; 0 takes it from the colliders' density and area instead.
    float Mass = 1;
    float LinearDamping = 0;
    float AngularDamping = 0;

    // World units per second. Kept while the object is inactive and applied again when it
    // comes back.
    Vec2 Velocity() const;
    void SetVelocity(Vec2 velocity);
    // Degrees per second, counter-clockwise.
    float AngularVelocity() const;
    void SetAngularVelocity(float degreesPerSecond);

    // The body's own position, which the transform shows after the next step.
    Vec2 Position() const;
    // Whether the physics world holds a body for it (enabled on an active object).
    bool IsSimulated() const { return _body != nullptr; }

    STAGE_RECORD(Rigidbody2D) {
        STAGE_ABOUT("puts its object under 2D physics, with the colliders on the same object");
        STAGE_FIELD(
            BodyType,
            "Dynamic moves under forces, Kinematic only by its velocity, Static not at all");
        STAGE_FIELD(GravityScale, "factor of the world's gravity on this body; 0: none");
        STAGE_FIELD(FixedRotation, "the body never turns");
        STAGE_FIELD(Mass, "mass of a dynamic body; 0: taken from the colliders' density and area");
        STAGE_FIELD(LinearDamping, "how fast the body's movement dies away, per second; 0: never");
        STAGE_FIELD(AngularDamping, "how fast the body's turning dies away, per second; 0: never");
    }

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class Physics2D;

    void Refresh();

    // Owned by the physics world while this behaviour is enabled on an active object.
    b2Body* _body = nullptr;
    Vec2 _velocity;
    float _angularVelocity = 0;
};

}  // namespace stage
