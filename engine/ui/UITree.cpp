/*
 * Walks a scene's active objects depth first and hands each enabled graphic to a visitor, together
 * with the fade, ray cast block and clip gathered on the way down. FindCanvases descends until it
 * meets an enabled canvas, and WalkObject takes over from there. Drawing is one such visitor,
 * which turns visits into painter calls.
 */
#include "engine/ui/UITree.h"

#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Painter.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/GroupAlpha.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/RectTransform.h"

namespace stage {

namespace {

// The inherited state is passed by value, so what an object adds reaches its own graphic and its
// subtree but not its siblings.
void WalkObject(SceneObject& object, UIVisit inherited, UIVisitor& visitor) {
    if (!object.ActiveInHierarchy()) return;
    if (const GroupAlpha* group = object.Get<GroupAlpha>(); group && group->Enabled()) {
        // Nested groups multiply: 0.5 inside 0.5 gives 0.25.
        inherited.GroupAlpha *= group->Alpha();
        if (!group->BlocksRaycasts) inherited.RaycastBlocked = true;
    }
    if (const RectMask* mask = object.Get<RectMask>(); mask && mask->Enabled()) {
        if (const RectTransform* rect = object.Get<RectTransform>()) {
            Rect own = rect->ScreenRect();
            // The first mask has no earlier clip to intersect with, so its rect is taken whole;
            // masks below it can only shrink it.
            inherited.Clip = inherited.Clipped ? Rect::Intersection(inherited.Clip, own) : own;
            inherited.Clipped = true;
        }
    }
    // One graphic per object, as a widget's look is one thing.
    if (Graphic* graphic = object.Get<Graphic>(); graphic && graphic->IsActiveAndEnabled()) {
        UIVisit visit = inherited;
        visit.Target = graphic;
        visitor.Visit(visit);
    }
    for (Transform* child : object.GetTransform().Children())
        WalkObject(child->Object(), inherited, visitor);
}

// Finds root canvases below `object` (the first canvas on each path is a root).
void FindCanvases(SceneObject& object, UIVisitor& visitor) {
    if (!object.ActiveInHierarchy()) return;
    if (const Canvas* canvas = object.Get<Canvas>(); canvas && canvas->Enabled()) {
        // Group alphas above a canvas fade it too.
        UIVisit inherited;
        // Starts at the parent, because WalkObject applies the canvas object's own group; starting
        // at the object would count that one twice.
        for (SceneObject* up = object.Parent(); up; up = up->Parent())
            if (const GroupAlpha* group = up->Get<GroupAlpha>(); group && group->Enabled()) {
                inherited.GroupAlpha *= group->Alpha();
                if (!group->BlocksRaycasts) inherited.RaycastBlocked = true;
            }
        WalkObject(object, inherited, visitor);
        // WalkObject has covered the whole subtree, nested canvases included; searching on would
        // visit their graphics again.
        return;
    }
    for (Transform* child : object.GetTransform().Children())
        FindCanvases(child->Object(), visitor);
}

class Drawer : public UIVisitor {
public:
    explicit Drawer(Painter& painter) : _painter(painter) {}
    void Visit(const UIVisit& visit) override {
        if (visit.GroupAlpha <= 0) return;
        if (visit.Clipped) {
            // Returns before PushClip, so each push keeps its matching pop.
            if (visit.Clip.Empty()) return;
            _painter.PushClip(visit.Clip);
        }
        visit.Target->Draw(_painter, visit.GroupAlpha);
        if (visit.Clipped) _painter.PopClip();
    }

private:
    Painter& _painter;
};

}  // namespace

void WalkUI(Scene& scene, UIVisitor& visitor) {
    // Roots() is a span over the scene's own list; a visitor does not change the hierarchy.
    for (SceneObject* root : scene.Roots())
        FindCanvases(*root, visitor);
}

void DrawUI(Scene& scene, Painter& painter) {
    Drawer drawer(painter);
    WalkUI(scene, drawer);
}

void InstallUIDrawing() {
    Renderer::SetUIDraw(&DrawUI);
}

}  // namespace stage
