/*
 * Finds the graphics under a point in one walk over the UI tree: WalkUI hands visits to a
 * collector, which appends hits in drawing order, and the list is then reversed.
 */
#include "engine/ui/Raycast.h"

#include <algorithm>

#include "engine/ui/Graphic.h"
#include "engine/ui/UITree.h"

namespace stage {

namespace {

class HitCollector : public UIVisitor {
public:
    HitCollector(Vec2 point, std::vector<Graphic*>& out) : _point(point), _out(out) {}
    void Visit(const UIVisit& visit) override {
        Graphic* graphic = visit.Target;
        // Blocking, group alpha and clip arrive with the visit, so these tests need no climb
        // through the ancestors.
        if (!graphic->RaycastTarget || visit.RaycastBlocked || visit.GroupAlpha <= 0) return;
        if (visit.Clipped && !visit.Clip.Contains(_point)) return;
        // Tested last because it resolves the rect up through its parents.
        if (!graphic->ScreenRect().Contains(_point)) return;
        _out.push_back(graphic);
    }

private:
    Vec2 _point;
    std::vector<Graphic*>& _out;
};

}  // namespace

void RaycastAll(Scene& scene, Vec2 screenPoint, std::vector<Graphic*>& out) {
    out.clear();
    HitCollector collector(screenPoint, out);
    WalkUI(scene, collector);
    // Walked in drawing order: the last drawn is the topmost.
    std::reverse(out.begin(), out.end());
}

std::vector<Graphic*> RaycastAll(Scene& scene, Vec2 screenPoint) {
    std::vector<Graphic*> out;
    RaycastAll(scene, screenPoint, out);
    return out;
}

}  // namespace stage
