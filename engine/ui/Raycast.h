#pragma once

#include <vector>

#include "engine/core/Math.h"

namespace stage {

class Scene;
class Graphic;

// Every UI graphic hit at a screen point (window pixels, origin bottom left), topmost first:
// later canvases before earlier ones, and inside a canvas the reverse of drawing order (a later
// sibling, or a child, above). Inactive graphics, those with RaycastTarget off, those under a
// group alpha of 0 or a group that blocks no ray casts, and those clipped away by a RectMask are
// skipped (see Graphic::IsHitAt).
std::vector<Graphic*> RaycastAll(Scene& scene, Vec2 screenPoint);
// The same into a caller's vector (cleared first), so that a per-frame cast need not allocate.
void RaycastAll(Scene& scene, Vec2 screenPoint, std::vector<Graphic*>& out);

}  // namespace stage
