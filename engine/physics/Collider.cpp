#include "engine/physics/Collider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/physics/Physics3D.h"

STAGE_REGISTER(stage::Collider);
STAGE_REGISTER(stage::BoxCollider);
STAGE_REGISTER(stage::SphereCollider);

namespace stage {

namespace {

// Brings a point and a direction from world space into `transform`'s local space in one walk
// down the chain (Transform::InverseTransformPoint twice would walk it twice). False when a
// scale on the way is 0: the shape is collapsed, and its local space would stretch to infinity.
bool ToLocalSpace(const Transform& transform, Vec3& point, Vec3& direction) {
    if (const Transform* parent = transform.Parent())
        if (!ToLocalSpace(*parent, point, direction)) return false;
    Vec3 scale = transform.LocalScale();
    if (scale.x == 0 || scale.y == 0 || scale.z == 0) return false;
    point = point - transform.LocalPosition();
    // Most objects of a 2D scene are not turned at all.
    if (Quat rotation = transform.LocalRotation(); rotation != Quat{}) {
        point = rotation.Inverse().Rotate(point);
        direction = rotation.Inverse().Rotate(direction);
    }
    point = {point.x / scale.x, point.y / scale.y, point.z / scale.z};
    direction = {direction.x / scale.x, direction.y / scale.y, direction.z / scale.z};
    return true;
}

// Brings a local point to world space and gathers the scale of the chain, in one walk up it.
void ToWorldSpace(const Transform& transform, Vec3& point, Vec3& scale) {
    for (const Transform* t = &transform; t; t = t->Parent()) {
        point = Vec3::Scale(t->LocalScale(), point);
        if (Quat rotation = t->LocalRotation(); rotation != Quat{}) point = rotation.Rotate(point);
        point += t->LocalPosition();
        scale = Vec3::Scale(scale, t->LocalScale());
    }
}

}  // namespace

void Collider::OnEnable() {
    if (Layers::Bit(Layer) == 0)
        Log::Error(Str(Type()->Name, " on '", Object().Name(), "' has layer ", Layer,
                       "; layers are 0 to ", Layers::Count - 1, ", so no ray cast will hit it"));
    Physics3D::Get(GetScene()).Register(*this);
}

void Collider::OnDisable() {
    if (auto* physics = GetScene().GetSystem<Physics3D>()) physics->Unregister(*this);
}

std::optional<float> BoxCollider::IntersectRay(const Ray& ray, float maxDistance) const {
    // In local space the box is axis-aligned. The map is affine, so the ray parameter (the
    // world distance) carries over unchanged.
    Vec3 origin = ray.Origin, direction = ray.Direction;
    if (!ToLocalSpace(GetTransform(), origin, direction)) return std::nullopt;
    Vec3 half{std::abs(Size.x) * 0.5f, std::abs(Size.y) * 0.5f, std::abs(Size.z) * 0.5f};
    Vec3 low = Center - half, high = Center + half;

    const float origins[3] = {origin.x, origin.y, origin.z};
    const float directions[3] = {direction.x, direction.y, direction.z};
    const float lows[3] = {low.x, low.y, low.z};
    const float highs[3] = {high.x, high.y, high.z};
    float enter = -INFINITY, exit = INFINITY;
    for (int axis = 0; axis < 3; ++axis) {
        if (directions[axis] == 0) {
            if (origins[axis] < lows[axis] || origins[axis] > highs[axis]) return std::nullopt;
            continue;
        }
        float near = (lows[axis] - origins[axis]) / directions[axis];
        float far = (highs[axis] - origins[axis]) / directions[axis];
        if (near > far) std::swap(near, far);
        enter = std::max(enter, near);
        exit = std::min(exit, far);
        if (enter > exit) return std::nullopt;
    }
    // Entered before the origin: the origin is inside, or the box lies behind it.
    if (enter < 0 || enter > maxDistance) return std::nullopt;
    return enter;
}

std::optional<float> SphereCollider::IntersectRay(const Ray& ray, float maxDistance) const {
    Vec3 center = Center, scale{1, 1, 1};
    ToWorldSpace(GetTransform(), center, scale);
    float radius = Radius * std::max({std::abs(scale.x), std::abs(scale.y), std::abs(scale.z)});
    if (!(radius > 0)) return std::nullopt;

    Vec3 toOrigin = ray.Origin - center;
    float along = Vec3::Dot(toOrigin, ray.Direction);
    float outside = Vec3::Dot(toOrigin, toOrigin) - radius * radius;
    if (outside < 0) return std::nullopt;  // starts inside
    if (along > 0) return std::nullopt;    // outside and moving away
    float discriminant = along * along - outside;
    if (discriminant < 0) return std::nullopt;
    float distance = -along - std::sqrt(discriminant);
    if (distance < 0 || distance > maxDistance) return std::nullopt;
    return distance;
}

}  // namespace stage
