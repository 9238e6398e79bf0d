/*
 * Turns anchors, offsets and scales into a rect in window pixels. Resolve does the work: it
 * recurses up to the root canvas or the window, then places this rect inside its parent's
 * placement, which also carries the pixel scale and the portrait flag down. The queries for size,
 * screen rect and point conversion are built on it. Placements are not cached, so the setters just
 * store a landscape value and mark the scene, and a query costs a climb through the parents.
 */
#include "engine/ui/RectTransform.h"

#include <cmath>

#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/PortraitLayout.h"

STAGE_REGISTER(stage::RectTransform);

namespace stage {

namespace {

// The canvas that makes `object` the root of a UI tree: an enabled one on it with none above.
bool IsRootCanvasObject(const SceneObject& object) {
    // A canvas nested under another enabled one is not a root and is laid out as an ordinary rect.
    const Canvas* canvas = object.Get<Canvas>();
    if (!canvas || !canvas->Enabled()) return false;
    for (SceneObject* up = object.Parent(); up; up = up->Parent())
        if (const Canvas* above = up->Get<Canvas>(); above && above->Enabled()) return false;
    return true;
}

// The root rect: the renderer's view rect (the window, or its letterboxed part).
RectTransform::Placement WindowPlacement(Scene& scene, float scale) {
    Rect view = Renderer::ViewRectOf(scene);
    // PivotScreen is left empty, because the pivot belongs to the rect; Resolve fills it in for a
    // root canvas.
    return {.Screen = view,
            .Scale = {scale, scale},
            .PivotScreen = {},
            .Portrait = view.height > view.width};
}

}  // namespace

void RectTransform::Changed() {
    GetScene().MarkVisualChange();
}

void RectTransform::SetAnchorMin(Vec2 anchor) {
    if (anchor == _anchorMin) return;
    _anchorMin = anchor;
    Changed();
}

void RectTransform::SetAnchorMax(Vec2 anchor) {
    if (anchor == _anchorMax) return;
    _anchorMax = anchor;
    Changed();
}

void RectTransform::SetAnchors(Vec2 min, Vec2 max) {
    // Position and size delta stay as they are, so new anchors can move or resize the rect on
    // screen.
    SetAnchorMin(min);
    SetAnchorMax(max);
}

void RectTransform::SetPivot(Vec2 pivot) {
    if (pivot == _pivot) return;
    _pivot = pivot;
    Changed();
}

void RectTransform::SetAnchoredPosition(Vec2 position) {
    if (position == _anchoredPosition) return;
    _anchoredPosition = position;
    Changed();
}

void RectTransform::SetSizeDelta(Vec2 sizeDelta) {
    if (sizeDelta == _sizeDelta) return;
    _sizeDelta = sizeDelta;
    Changed();
}

RectTransform* RectTransform::ParentRect() const {
    // Objects without a RectTransform are skipped, so a plain object in between does not break the
    // layout chain.
    for (SceneObject* up = Object().Parent(); up; up = up->Parent())
        if (RectTransform* rect = up->Get<RectTransform>()) return rect;
    return nullptr;
}

RectTransform::Values RectTransform::LaidOut(bool portrait) const {
    // Scale has no landscape field here, so it starts as the neutral factor 1; Resolve multiplies
    // it into the object's local scale.
    Values values{.AnchorMin = _anchorMin,
                  .AnchorMax = _anchorMax,
                  .Pivot = _pivot,
                  .AnchoredPosition = _anchoredPosition,
                  .SizeDelta = _sizeDelta,
                  .Scale = {1, 1}};
    if (!portrait) return values;
    const PortraitLayout* layout = PortraitLayout::On(Object());
    if (!layout) return values;
    values.AnchorMin = layout->AnchorMin.value_or(values.AnchorMin);
    values.AnchorMax = layout->AnchorMax.value_or(values.AnchorMax);
    values.Pivot = layout->Pivot.value_or(values.Pivot);
    values.AnchoredPosition = layout->AnchoredPosition.value_or(values.AnchoredPosition);
    values.SizeDelta = layout->SizeDelta.value_or(values.SizeDelta);
    values.Scale = layout->Scale.value_or(values.Scale);
    return values;
}

Canvas* RectTransform::GetCanvas() const {
    return Object().GetInParent<Canvas>();
}

RectTransform::Placement RectTransform::Resolve() const {
    const SceneObject& object = Object();
    // A root canvas fills the view whatever its anchors, offsets or local scale say; this also
    // ends the recursion.
    if (IsRootCanvasObject(object)) {
        Placement window = WindowPlacement(GetScene(), object.Get<Canvas>()->ScaleFactor());
        window.PivotScreen = window.Screen.Min() + Vec2::Scale(window.Screen.Size(), _pivot);
        return window;
    }

    Placement parent;
    if (RectTransform* above = ParentRect()) {
        parent = above->Resolve();
    } else {
        Canvas* canvas = GetCanvas();
        // With no rect above, the view stands in as the parent, at the canvas's scale, or at one
        // pixel per unit without a canvas.
        parent = WindowPlacement(GetScene(), canvas ? canvas->ScaleFactor() : 1.0f);
    }

    // The anchors are fractions of the parent's rect on screen; lengths of this rect are
    // reference units, which the parent's scale turns into pixels.
    const Values values = LaidOut(parent.Portrait);
    Vec2 parentMin = parent.Screen.Min(), parentSize = parent.Screen.Size();
    // Example on one axis: a parent from 0 to 800 with scale 2, both anchors 0.5, pivot 0.5,
    // position 10, size delta 100. Both anchors land at 400, the size is 0 + 200, the pivot at 400
    // + 20 = 420, and the rect spans 320 to 520.
    Vec2 anchorMin = parentMin + Vec2::Scale(values.AnchorMin, parentSize);
    Vec2 anchorMax = parentMin + Vec2::Scale(values.AnchorMax, parentSize);
    const Transform& transform = object.GetTransform();
    Vec3 localPosition = transform.LocalPosition();
    Vec3 localScale = transform.LocalScale();
    Vec2 ownScale = Vec2::Scale({localScale.x, localScale.y}, values.Scale);

    // With anchors 0 and 1 the span is the whole parent, so a size delta of -20 at scale 2 turns
    // 800 pixels into 760.
    Vec2 size = (anchorMax - anchorMin) + Vec2::Scale(values.SizeDelta, parent.Scale);
    Vec2 reference = anchorMin + Vec2::Scale(anchorMax - anchorMin, values.Pivot);
    Vec2 pivotScreen =
        reference + Vec2::Scale(values.AnchoredPosition + localPosition.XY(), parent.Scale);
    // Applied after the pivot is placed, so scaling leaves the pivot where it is on screen.
    size = Vec2::Scale(size, ownScale);

    // A negative scale mirrors the rect about its pivot; the screen rect stays positive.
    Vec2 corner = pivotScreen - Vec2::Scale(size, values.Pivot);
    // A size of -200 with pivot 0 at 420 puts this corner at 220; taking min and max gives 220 to
    // 420.
    Vec2 other = corner + size;
    Rect screen = Rect::FromMinMax({std::min(corner.x, other.x), std::min(corner.y, other.y)},
                                   {std::max(corner.x, other.x), std::max(corner.y, other.y)});
    return {.Screen = screen,
            .Scale = Vec2::Scale(parent.Scale, ownScale),
            .PivotScreen = pivotScreen,
            .Portrait = parent.Portrait};
}

Vec2 RectTransform::Size() const {
    Placement placement = Resolve();
    // Dividing by the full scale gives reference units before the object's own scale; the absolute
    // value keeps a mirrored rect's size positive: 400 pixels at scale -2 is 200. An axis with
    // scale 0 reports 0.
    Vec2 scale = placement.Scale;
    return {scale.x != 0 ? placement.Screen.width / std::abs(scale.x) : 0,
            scale.y != 0 ? placement.Screen.height / std::abs(scale.y) : 0};
}

void RectTransform::SetSize(Vec2 size) {
    Vec2 parentSize;
    if (RectTransform* above = ParentRect()) {
        parentSize = above->Size();
    } else {
        Canvas* canvas = GetCanvas();
        float scale = canvas ? canvas->ScaleFactor() : 1.0f;
        parentSize = Renderer::ViewRectOf(GetScene()).Size() / scale;
    }
    // Under the anchors the rect is laid out with now; SizeDelta is the landscape field, which a
    // portrait layout's own SizeDelta (when it has one) still overrides.
    const Values values = LaidOut(PortraitLayout::Applies(GetScene()));
    // Resolve adds the anchor span back, so it is taken off here: for 300 in a parent 400 wide,
    // anchors 0 and 1 store -100, while equal anchors store 300.
    SetSizeDelta(size - Vec2::Scale(values.AnchorMax - values.AnchorMin, parentSize));
}

Rect RectTransform::LocalRect() const {
    Vec2 size = Size();
    const Vec2 pivot = LaidOut(PortraitLayout::Applies(GetScene())).Pivot;
    // The pivot is the origin: width 200 with pivot 0.25 runs from -50 to 150.
    return {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
}

Rect RectTransform::ScreenRect() const {
    return Resolve().Screen;
}

Vec2 RectTransform::ScreenScale() const {
    return Resolve().Scale;
}

Vec2 RectTransform::ScreenToLocal(Vec2 screen) const {
    Placement placement = Resolve();
    Vec2 offset = screen - placement.PivotScreen;
    // The inverse of LocalToScreen, except that an axis with scale 0 cannot be inverted and gives
    // 0.
    return {placement.Scale.x != 0 ? offset.x / placement.Scale.x : 0,
            placement.Scale.y != 0 ? offset.y / placement.Scale.y : 0};
}

Vec2 RectTransform::LocalToScreen(Vec2 local) const {
    Placement placement = Resolve();
    return placement.PivotScreen + Vec2::Scale(local, placement.Scale);
}

}  // namespace stage
