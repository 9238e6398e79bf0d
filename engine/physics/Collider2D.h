#pragma once

#include <cstdint>

#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"
#include "engine/data/Record.h"

class b2Fixture;

namespace stage {

class Physics2D;
class Rigidbody2D;

enum class ShapeKind2D : uint8_t { Box, Circle };

// A collider's outline in its object's frame (the body's frame), with the transform's scale
// applied.
struct Shape2D {
    ShapeKind2D Kind = ShapeKind2D::Box;
    Vec2 Center;
    Vec2 HalfExtents;  // boxes
    float Radius = 0;  // circles

    bool operator==(const Shape2D&) const = default;
};

// A 2D collision shape. It moves with the Rigidbody2D on its own scene object while that one is
// enabled; without one it is static and follows its transform when code moves it.
//
// A trigger (IsTrigger) lets everything pass and reports contacts instead: when another collider
// starts or stops overlapping it, every behaviour of both objects gets OnTriggerEnter2D or
// OnTriggerExit2D (see Physics2D for when). Triggers are found between any two colliders of which
// at least one has a non-static Rigidbody2D.
//
// Fields may be changed at any time; the physics world picks the change up before its next step.
// The outline follows the object's scale too (uneven scale stretches a box; a circle takes the
// larger of the x and y scales).
class Collider2D : public Behaviour {
    STAGE_BEHAVIOUR(Collider2D, Behaviour)

public:
    Vec2 Offset;
    bool IsTrigger = false;
    // Density sets the mass of a body whose Rigidbody2D asks for it (Mass 0).
    float Density = 1;
    float Friction = 0.4f;
    float Restitution = 0;

    // The Rigidbody2D this collider moves with, or null while it is static.
    Rigidbody2D* AttachedRigidbody() const;

    virtual Shape2D OutlineAt(Vec2 scale) const = 0;

    STAGE_RECORD(Collider2D) {
        STAGE_ABOUT("a 2D physics shape; as a trigger it reports overlaps instead of colliding");
        STAGE_FIELD(Offset, "the shape's centre from its object's position, in units");
        STAGE_FIELD(IsTrigger, "lets everything pass and reports the contacts that begin and end");
        STAGE_FIELD(Density, "mass per unit of area, used when the body's Mass is 0");
        STAGE_FIELD(Friction, "surface friction; 0: none");
        STAGE_FIELD(Restitution, "bounciness; 0: none, 1: a full bounce");
    }

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class Physics2D;

    // Owned by the physics world while this collider is enabled on an active object.
    b2Fixture* _fixture = nullptr;
    Shape2D _appliedOutline;
};

class BoxCollider2D final : public Collider2D {
    STAGE_BEHAVIOUR(BoxCollider2D, Collider2D)

public:
    Vec2 Size{1, 1};

    Shape2D OutlineAt(Vec2 scale) const override;

    STAGE_RECORD(BoxCollider2D, Collider2D) {
        STAGE_ABOUT("a 2D box shape");
        STAGE_FIELD(Size, "width and height, in units");
    }
};

class CircleCollider2D final : public Collider2D {
    STAGE_BEHAVIOUR(CircleCollider2D, Collider2D)

public:
    float Radius = 0.5f;

    Shape2D OutlineAt(Vec2 scale) const override;

    STAGE_RECORD(CircleCollider2D, Collider2D) {
        STAGE_ABOUT("a 2D circle shape");
        STAGE_FIELD(Radius, "in units");
    }
};

}  // namespace stage
