#pragma once

#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"
#include "engine/data/Record.h"

namespace stage {

// The root of a UI tree: its rect is the whole window, its contents are laid out in reference
// units and scaled to the window. The scale blends matching the width and matching the height
// on a logarithmic scale, by MatchWidthOrHeight (0 width, 1 height). The default matches the
// height: the game is landscape, and on a wider or narrower screen the UI keeps its vertical
// layout while rects anchored to the sides move out or in with the window's edges.
//
// Canvases draw after the world, in hierarchy order (a later sibling on top); inside a canvas
// graphics draw in hierarchy order too.
class Canvas : public Behaviour {
    STAGE_BEHAVIOUR(Canvas, Behaviour)
    STAGE_RECORD(Canvas) {
        STAGE_ABOUT("the root of a UI tree: lays it out in reference units scaled to the window");
        stageFields.Field("ReferenceResolution", &Canvas::_referenceResolution,
                          "the layout's size in reference units (1920 x 1080)");
        stageFields.Field("MatchWidthOrHeight", &Canvas::_match,
                          "0 scales to match the window's width, 1 its height, between a blend");
    }

    static constexpr Vec2 kReferenceResolution{1920, 1080};

    Vec2 ReferenceResolution() const { return _referenceResolution; }
    void SetReferenceResolution(Vec2 resolution);
    float MatchWidthOrHeight() const { return _match; }
    void SetMatchWidthOrHeight(float match);

    // Screen pixels per reference unit at the current window size.
    float ScaleFactor() const;
    // The window in reference units.
    Vec2 Size() const;

protected:
    void Awake() override;

private:
    Vec2 _referenceResolution = kReferenceResolution;
    float _match = 1;
};

}  // namespace stage
