#pragma once

#include "engine/render/Rect.h"

namespace stage {

class Scene;
class Graphic;
class Painter;

// One graphic met while walking the UI in drawing order, with what its ancestors impose.
struct UIVisit {
    Graphic* Target = nullptr;
    float GroupAlpha = 1;         // product of the enabled group alphas above and on it
    bool RaycastBlocked = false;  // a group above blocks ray casts
    bool Clipped = false;         // a RectMask above: Clip holds the visible part of the screen
    Rect Clip;
};

// Walks every active root canvas in hierarchy order and, inside each, every active and enabled
// graphic in drawing order (an object's graphics, then its children in order). Drawing and ray
// casting both walk this way, so what is on top is what is hit first.
class UIVisitor {
public:
    virtual ~UIVisitor() = default;
    virtual void Visit(const UIVisit& visit) = 0;
};
void WalkUI(Scene& scene, UIVisitor& visitor);

// Draws the UI of a scene (the renderer calls it after the world).
void DrawUI(Scene& scene, Painter& painter);
// Hands DrawUI to the renderer; the first canvas that wakes calls it.
void InstallUIDrawing();

}  // namespace stage
