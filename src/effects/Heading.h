#pragma once

#include "engine/core/Math.h"

namespace stage {
class Transform;
}

// The forward axis of an object is its local +z in the world, the way a camera looks. The flying
// effects steer by it: an element's heading is where its forward axis points.

// The object's forward axis in world space (unit length).
stage::Vec3 Forward(const stage::Transform& transform);

// Turns the object (its world rotation) so that its forward axis points along `direction`,
// keeping its right axis level (no roll about the forward axis), so that a sprite, which is
// drawn by its roll alone, stays upright however the object heads. A direction within a
// hair of straight up or down heads exactly so; a zero direction leaves the object as it is.
void SetForward(stage::Transform& transform, stage::Vec3 direction);
