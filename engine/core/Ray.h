#pragma once

#include "engine/core/Math.h"

namespace stage {

// A half-line in world space, as cast from a camera through a screen point. A value type of the
// core, beside the vectors, so that physics takes one without depending on rendering.
struct Ray {
    Vec3 Origin;
    Vec3 Direction{0, 0, 1};

    constexpr Vec3 GetPoint(float distance) const { return Origin + Direction * distance; }
};

}  // namespace stage
