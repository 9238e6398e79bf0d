/*
 * Ties colliders to the scene's physics world as they are enabled and disabled, and turns their
 * fields and a scale into the outline that Physics2D builds fixtures from.
 */
#include "engine/physics/Collider2D.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Scene.h"
#include "engine/physics/Physics2D.h"
#include "engine/physics/Rigidbody2D.h"

STAGE_REGISTER(stage::Collider2D);
STAGE_REGISTER(stage::BoxCollider2D);
STAGE_REGISTER(stage::CircleCollider2D);

namespace stage {

void Collider2D::OnEnable() {
    Physics2D::Get(GetScene()).AttachCollider(*this);
}

void Collider2D::OnDisable() {
    // Looks the world up without creating one, since a missing world holds nothing to detach.
    if (auto* physics = GetScene().GetSystem<Physics2D>()) physics->DetachCollider(*this);
}

Rigidbody2D* Collider2D::AttachedRigidbody() const {
    Rigidbody2D* rigidbody = Object().Get<Rigidbody2D>();
    return rigidbody && rigidbody->IsSimulated() ? rigidbody : nullptr;
}

// Size {2, 1} at scale {-3, 2} gives half extents {3, 1}; the sign only mirrors the centre.
Shape2D BoxCollider2D::OutlineAt(Vec2 scale) const {
    return {.Kind = ShapeKind2D::Box,
            .Center = Vec2::Scale(Offset, scale),
            .HalfExtents = {std::abs(Size.x * scale.x) * 0.5f, std::abs(Size.y * scale.y) * 0.5f}};
}

Shape2D CircleCollider2D::OutlineAt(Vec2 scale) const {
    return {.Kind = ShapeKind2D::Circle,
            .Center = Vec2::Scale(Offset, scale),
            .HalfExtents = {},
            .Radius = std::abs(Radius) * std::max(std::abs(scale.x), std::abs(scale.y))};
}

}  // namespace stage
