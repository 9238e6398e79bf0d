#include "effects/Heading.h"

#include <cmath>
#include <numbers>

#include "engine/core/Transform.h"

namespace {
constexpr float kRadToDeg = 180.0f / std::numbers::pi_v<float>;
// Below this the horizontal part of a unit direction is rounding, and a yaw taken from it would
// be noise: the roll a sprite is drawn by would then jump.
constexpr float kVertical = 1e-5f;
}  // namespace

stage::Vec3 Forward(const stage::Transform& transform) {
    return transform.Rotation().Rotate({0, 0, 1});
}

void SetForward(stage::Transform& transform, stage::Vec3 direction) {
    float length = direction.Length();
    if (!(length > 1e-12f)) return;
    stage::Vec3 f = direction / length;

    // A yaw about world up, then a pitch about the object's right axis: +z goes to f, and the
    // right axis stays in the horizontal plane.
    float horizontal = std::sqrt(f.x * f.x + f.z * f.z);
    float yaw = horizontal < kVertical ? 0.0f : std::atan2(f.x, f.z) * kRadToDeg;
    float pitch = -std::atan2(f.y, horizontal < kVertical ? 0.0f : horizontal) * kRadToDeg;
    transform.SetRotation(stage::Quat::AngleAxis(yaw, {0, 1, 0}) *
                          stage::Quat::AngleAxis(pitch, {1, 0, 0}));
}
