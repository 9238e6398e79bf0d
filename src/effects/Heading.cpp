#include "effects/Heading.h"

#include <cmath>

#include "engine/core/Transform.h"

namespace {

// Below this the horizontal part of a unit direction is rounding, and a yaw taken from it would
// be noise: the roll a sprite is drawn by would then jump.
constexpr float kVertical = 1e-5f;

// The cosine and sine of half the angle whose cosine and sine are (c, s), up to a common sign
// (which a rotation does not see: q and -q turn alike), without trigonometry: (1 + c, s) and
// (s, 1 - c) both point along the half angle, and the one used is the one far from zero.
struct Half {
    float Cos, Sin;
};
Half HalfAngle(float c, float s) {
    float x = c > -0.5f ? 1 + c : s;
    float y = c > -0.5f ? s : 1 - c;
    float length = std::sqrt(x * x + y * y);
    return {x / length, y / length};
}

}  // namespace

stage::Vec3 Forward(const stage::Transform& transform) {
    // The rotated +z axis: the third column of the rotation's matrix.
    stage::Quat q = transform.Rotation();
    return {2 * (q.x * q.z + q.w * q.y), 2 * (q.y * q.z - q.w * q.x),
            1 - 2 * (q.x * q.x + q.y * q.y)};
}

void SetForward(stage::Transform& transform, stage::Vec3 direction) {
    float length = direction.Length();
    if (!(length > 1e-12f)) return;
    stage::Vec3 f = direction / length;

    // A yaw about world up, then a pitch about the object's right axis: +z goes to f, and the
    // right axis stays in the horizontal plane. The yaw's cosine and sine are the horizontal
    // part's z and x; the pitch's are that part's length and -y.
    float horizontal = std::sqrt(f.x * f.x + f.z * f.z);
    Half yaw{1, 0};
    Half pitch = HalfAngle(0, f.y > 0 ? -1.0f : 1.0f);
    if (horizontal >= kVertical) {
        yaw = HalfAngle(f.z / horizontal, f.x / horizontal);
        pitch = HalfAngle(horizontal, -f.y);
    }
    // AngleAxis(yaw, up) * AngleAxis(pitch, right), multiplied out.
    transform.SetRotation({yaw.Cos * pitch.Sin, yaw.Sin * pitch.Cos, -yaw.Sin * pitch.Sin,
                           yaw.Cos * pitch.Cos});
}
