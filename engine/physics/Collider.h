#pragma once

#include <cstdint>
#include <optional>

#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"
#include "engine/data/Record.h"
// Ray is a plain value type shared with the camera; only its header is used, not the renderer.
#include "engine/core/Ray.h"

namespace stage {

// Layers sort colliders for ray casts: each collider sits on one of 32 layers and a cast names
// the layers it looks at as a bit mask.
namespace Layers {
inline constexpr int Count = 32;
// Colliders on this layer are left out of casts made with the default mask.
inline constexpr int IgnoreRaycast = 2;
inline constexpr uint32_t All = 0xffffffffu;
inline constexpr uint32_t DefaultRaycastLayers = All & ~(1u << IgnoreRaycast);
// The mask bit of a layer; a layer outside 0..31 has none, so no cast sees it.
constexpr uint32_t Bit(int layer) {
    return layer >= 0 && layer < Count ? 1u << layer : 0u;
}
}  // namespace Layers

// A shape that 3D ray casts can hit (camera rays through the pointer, for hit testing). It is
// seen by casts while it is enabled on an active object, and is placed by its object's
// transform: position, rotation and scale of the whole parent chain.
class Collider : public Behaviour {
    STAGE_BEHAVIOUR(Collider, Behaviour)

public:
    int Layer = 0;

    // The distance along `ray` (unit direction, world space) at which it enters this shape, if
    // that is within `maxDistance`. A ray that starts inside the shape does not hit it, so a
    // collider around the camera cannot swallow every cast.
    virtual std::optional<float> IntersectRay(const Ray& ray, float maxDistance) const = 0;

    STAGE_RECORD(Collider) {
        STAGE_ABOUT("a shape that 3D ray casts (pointer hit tests) can hit");
        STAGE_FIELD(Layer, "ray-cast layer, 0..31; a cast names the layers it sees");
    }

protected:
    void OnEnable() override;
    void OnDisable() override;
};

// A box in its object's local space: centred on `Center`, `Size` wide along the local axes, so
// it turns and stretches with the transform. A size of 0 on one axis makes a flat rectangle,
// which rays still hit.
class BoxCollider final : public Collider {
    STAGE_BEHAVIOUR(BoxCollider, Collider)

public:
    Vec3 Center;
    Vec3 Size{1, 1, 1};

    std::optional<float> IntersectRay(const Ray& ray, float maxDistance) const override;

    STAGE_RECORD(BoxCollider, Collider) {
        STAGE_ABOUT("a box in its object's local space that ray casts can hit");
        STAGE_FIELD(Center, "the box's centre, in local units");
        STAGE_FIELD(Size, "the box's size along the local axes; 0 on one axis: a flat rectangle");
    }
};

// A sphere around `Center` (local space). Its world radius is `Radius` times the largest
// scale component of the transform, so it stays round under uneven scale.
class SphereCollider final : public Collider {
    STAGE_BEHAVIOUR(SphereCollider, Collider)

public:
    Vec3 Center;
    float Radius = 0.5f;

    std::optional<float> IntersectRay(const Ray& ray, float maxDistance) const override;

    STAGE_RECORD(SphereCollider, Collider) {
        STAGE_ABOUT("a sphere in its object's local space that ray casts can hit");
        STAGE_FIELD(Center, "the sphere's centre, in local units");
        STAGE_FIELD(Radius, "local units, times the largest scale component of the transform");
    }
};

}  // namespace stage
