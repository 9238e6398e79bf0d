#pragma once

#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"
#include "engine/data/Record.h"
#include "engine/render/Rect.h"

namespace stage {

class Canvas;

// A UI rectangle laid out inside its parent's. The anchors are fractions of the parent's rect;
// the corners of this rect sit at the anchors plus SizeDelta spread about the pivot, and the
// pivot sits at the anchors' reference point (between the anchors, by the pivot) plus
// AnchoredPosition. All lengths are reference units of the canvas (1920x1080 reference), so a
// layout looks the same at every window size.
//
// The object's Transform also takes part, so that generic tweens and animations move and scale
// UI: its local x and y are added to AnchoredPosition, and its local scale scales the rect about
// its pivot (and everything below it). Rotation is not applied to UI.
//
// The parent rect is the nearest ancestor's RectTransform; the rect of an object that carries the
// root Canvas is the renderer's view rect (the whole window unless the program's shapes
// letterbox it), and a rect with no parent rect is laid out in that view rect.
//
// While the view is taller than wide, a PortraitLayout on the object gives the values it holds
// in place of these (the fields here stay the landscape ones, which setters change).
class RectTransform : public Behaviour {
    STAGE_BEHAVIOUR(RectTransform, Behaviour)
    // Authored as the "Rect" block of a template object.
    STAGE_RECORD(RectTransform) {
        STAGE_ABOUT("a UI rectangle laid out inside its parent's");
        stageFields.Field("AnchorMin", &RectTransform::_anchorMin,
                          "the lower left anchor, as fractions 0..1 of the parent's rect");
        stageFields.Field("AnchorMax", &RectTransform::_anchorMax,
                          "the upper right anchor, as fractions 0..1 of the parent's rect");
        stageFields.Field(
            "Pivot", &RectTransform::_pivot,
            "the point of the rect its position stands for, as fractions 0..1 of its size");
        stageFields.Field("AnchoredPosition", &RectTransform::_anchoredPosition,
                          "the pivot's offset from the anchors, in reference units");
        stageFields.Field("SizeDelta", &RectTransform::_sizeDelta,
                          "the rect's size beyond the anchors' span, in reference units (its size "
                          "when the anchors meet)");
    }

    Vec2 AnchorMin() const { return _anchorMin; }
    Vec2 AnchorMax() const { return _anchorMax; }
    Vec2 Pivot() const { return _pivot; }
    Vec2 AnchoredPosition() const { return _anchoredPosition; }
    Vec2 SizeDelta() const { return _sizeDelta; }
    void SetAnchorMin(Vec2 anchor);
    void SetAnchorMax(Vec2 anchor);
    void SetAnchors(Vec2 min, Vec2 max);
    void SetPivot(Vec2 pivot);
    void SetAnchoredPosition(Vec2 position);
    void SetSizeDelta(Vec2 sizeDelta);
    // Sets SizeDelta so that Size() becomes `size` under the current anchors and parent.
    void SetSize(Vec2 size);

    // Width and height in reference units (before this object's own scale).
    Vec2 Size() const;
    // The rect in its own reference units with the pivot at the origin (x = -pivot.x * width).
    Rect LocalRect() const;
    // The rect on screen: window pixels, origin at the bottom left, after canvas scaling and the
    // scales of the transforms above and on this object.
    Rect ScreenRect() const;
    // Screen pixels per reference unit of this rect's contents.
    Vec2 ScreenScale() const;
    // A screen point in this rect's reference units, relative to its pivot, and back.
    Vec2 ScreenToLocal(Vec2 screen) const;
    Vec2 LocalToScreen(Vec2 local) const;

    // The canvas this rect is drawn by: the nearest one on this object or above it.
    Canvas* GetCanvas() const;
    RectTransform* ParentRect() const;

    // Where this rect lies on screen and its scale: what its children are laid out in.
    struct Placement {
        Rect Screen;
        Vec2 Scale{1, 1};       // screen pixels per reference unit, this object's scale included
        Vec2 PivotScreen;       // the pivot on screen
        bool Portrait = false;  // laid out in a view taller than wide (see PortraitLayout)
    };
    Placement Resolve() const;

    // The values the rect is laid out with: its own, or in a portrait view its PortraitLayout's.
    struct Values {
        Vec2 AnchorMin, AnchorMax, Pivot, AnchoredPosition, SizeDelta;
        Vec2 Scale{1, 1};  // multiplies the object's local scale
    };
    Values LaidOut(bool portrait) const;

private:
    void Changed();

    Vec2 _anchorMin{0.5f, 0.5f};
    Vec2 _anchorMax{0.5f, 0.5f};
    Vec2 _pivot{0.5f, 0.5f};
    Vec2 _anchoredPosition;
    Vec2 _sizeDelta{100, 100};
};

}  // namespace stage
