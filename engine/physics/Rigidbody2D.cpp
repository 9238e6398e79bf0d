#include "engine/physics/Rigidbody2D.h"

#include <box2d/box2d.h>

#include "engine/core/Scene.h"
#include "engine/physics/Physics2D.h"

STAGE_REGISTER(stage::Rigidbody2D);

namespace stage {

namespace {

constexpr float kDegreesPerRadian = 57.2957795f;
}  // namespace

void Rigidbody2D::OnEnable() {
    Physics2D::Get(GetScene()).AttachRigidbody(*this);
}

void Rigidbody2D::OnDisable() {
    if (auto* physics = GetScene().GetSystem<Physics2D>()) physics->DetachRigidbody(*this);
}

void Rigidbody2D::Refresh() {
    if (auto* physics = GetScene().GetSystem<Physics2D>()) physics->Refresh(*this);
}

Vec2 Rigidbody2D::Velocity() const {
    if (!_body) return _velocity;
    const b2Vec2& velocity = _body->GetLinearVelocity();
    return {velocity.x, velocity.y};
}

void Rigidbody2D::SetVelocity(Vec2 velocity) {
    _velocity = velocity;
    if (!_body) return;
    // A type changed since the last step must hold first: Box2D ignores a static body's velocity.
    Refresh();
    _body->SetLinearVelocity({velocity.x, velocity.y});
}

float Rigidbody2D::AngularVelocity() const {
    return _body ? _body->GetAngularVelocity() * kDegreesPerRadian : _angularVelocity;
}

void Rigidbody2D::SetAngularVelocity(float degreesPerSecond) {
    _angularVelocity = degreesPerSecond;
    if (!_body) return;
    Refresh();
    // Box2D would turn a body of fixed rotation that is given a spin; this one stays upright.
    _body->SetAngularVelocity(FixedRotation ? 0 : degreesPerSecond / kDegreesPerRadian);
}

Vec2 Rigidbody2D::Position() const {
    if (!_body) return GetTransform().Position().XY();
    const b2Vec2& position = _body->GetPosition();
    return {position.x, position.y};
}

}  // namespace stage
