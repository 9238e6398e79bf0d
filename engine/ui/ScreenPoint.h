#pragma once

#include <optional>

#include "engine/core/Math.h"

namespace stage {

class SceneObject;

// Where an object is on screen (window pixels, origin bottom left): the centre of its UI rect,
// or of its sprite display as the main camera shows it. None when it has neither, or the sprite
// has no camera to be seen through. Scripted taps on objects aim here.
std::optional<Vec2> ScreenCenterOf(const SceneObject& object);

}  // namespace stage
