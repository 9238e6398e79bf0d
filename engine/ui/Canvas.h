#pragma once

#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"
#include "engine/data/Record.h"

namespace stage {

// How a canvas turns reference units into screen pixels.
enum class CanvasScaleMode {
    // Blend matching the width and matching the height by MatchWidthOrHeight.
    MatchWidthOrHeight,
    // The largest scale at which the whole reference resolution fits in the view: the canvas
    // is the reference size widened or heightened to the view's shape, never cut below it. A
    // layout made for the reference is whole at every shape; rects anchored to the edges follow
    // them, and a backdrop of the widest and tallest canvas the program allows covers it.
    Expand,
};
STAGE_ENUM(CanvasScaleMode, MatchWidthOrHeight, Expand)

// The root of a UI tree: its rect is the renderer's view rect (the window, or the part of it the
// program's shapes allow: Renderer::ViewRectOf), its contents are laid out in reference units
// and scaled to it. With MatchWidthOrHeight the scale blends matching the width and matching the
// height on a logarithmic scale (0 width, 1 height). The default matches the height: on a wider
// or narrower screen the UI keeps its vertical layout while rects anchored to the sides move out
// or in with the window's edges. Expand (see above) keeps a whole layout at every shape.
//
// A canvas with a PortraitReferenceResolution lays out for portrait while its view is taller
// than wide (a phone held upright): its scale then blends matching the width and the height of
// that reference by PortraitMatchWidthOrHeight (default 0, the width: a layout made 1080 units
// wide spans the screen at every portrait shape, and its height follows the screen's), and the
// PortraitLayout behaviours below it give their rects and texts their portrait values.
//
// Canvases draw after the world, in hierarchy order (a later sibling on top); inside a canvas
// graphics draw in hierarchy order too.
class Canvas : public Behaviour {
    STAGE_BEHAVIOUR(Canvas, Behaviour)
    STAGE_RECORD(Canvas) {
        STAGE_ABOUT("the root of a UI tree: lays it out in reference units scaled to the view");
        stageFields.Field("ReferenceResolution", &Canvas::_referenceResolution,
                          "the layout's size in reference units (1920 x 1080)");
        stageFields.Field(
            "MatchWidthOrHeight", &Canvas::_match,
            "with MatchWidthOrHeight: 0 matches the view's width, 1 its height, between a blend");
        stageFields.Field("ScaleMode", &Canvas::_scaleMode,
                          "MatchWidthOrHeight blends by MatchWidthOrHeight; Expand fits the whole "
                          "reference layout at every shape");
        stageFields.Field("PortraitReferenceResolution", &Canvas::_portraitReference,
                          "the layout's size in reference units while the view is taller than "
                          "wide (1080 x 1920); 0 x 0: the landscape scaling applies there too");
        stageFields.Field("PortraitMatchWidthOrHeight", &Canvas::_portraitMatch,
                          "in portrait: 0 matches the view's width to the portrait reference, 1 "
                          "its height, between a blend");
    }

    static constexpr Vec2 kReferenceResolution{1920, 1080};

    Vec2 ReferenceResolution() const { return _referenceResolution; }
    void SetReferenceResolution(Vec2 resolution);
    float MatchWidthOrHeight() const { return _match; }
    void SetMatchWidthOrHeight(float match);
    CanvasScaleMode ScaleMode() const { return _scaleMode; }
    void SetScaleMode(CanvasScaleMode mode);
    Vec2 PortraitReferenceResolution() const { return _portraitReference; }
    // A size of 0 x 0 turns the portrait scaling off.
    void SetPortraitReferenceResolution(Vec2 resolution);
    float PortraitMatchWidthOrHeight() const { return _portraitMatch; }
    void SetPortraitMatchWidthOrHeight(float match);
    // The view is taller than wide and the canvas has a portrait reference.
    bool ScalesForPortrait() const;

    // Screen pixels per reference unit at the current window size.
    float ScaleFactor() const;
    // The view rect in reference units.
    Vec2 Size() const;

protected:
    void Awake() override;

private:
    Vec2 _referenceResolution = kReferenceResolution;
    float _match = 1;
    CanvasScaleMode _scaleMode = CanvasScaleMode::MatchWidthOrHeight;
    Vec2 _portraitReference;
    float _portraitMatch = 0;
};

}  // namespace stage
