#pragma once

#include "engine/core/Math.h"

namespace stage {

// A half-line in world space. The direction is kept at unit length, so a distance along the ray
// is a distance in world units.
struct Ray {
    Vec3 Origin;
    Vec3 Direction{0, 0, 1};

    constexpr Ray() = default;
    Ray(Vec3 origin, Vec3 direction) : Origin(origin), Direction(direction.Normalized()) {}

    Vec3 GetPoint(float distance) const { return Origin + Direction * distance; }
};

}  // namespace stage
