/*
 * Works out how many screen pixels one reference unit covers, from the view's current size and the
 * canvas settings. Setters ignore unchanged values and otherwise mark the scene as visually
 * changed. Nothing derived is stored: ScaleFactor() and Size() compute from the view rect on each
 * call, so a resized window needs no notification here.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/render/Renderer.h"
#include "engine/ui/UITree.h"

STAGE_REGISTER(stage::Canvas);

namespace stage {

void Canvas::Awake() {
    InstallUIDrawing();
}

void Canvas::SetReferenceResolution(Vec2 resolution) {
    // ScaleFactor() divides by both sides, so neither may be 0.
    STAGE_ASSERT(resolution.x > 0 && resolution.y > 0,
                 "Canvas::SetReferenceResolution was given a size that is not positive: ",
                 resolution.x, "x", resolution.y);
    if (resolution == _referenceResolution) return;
    _referenceResolution = resolution;
    GetScene().MarkVisualChange();
}

void Canvas::SetMatchWidthOrHeight(float match) {
    // Clamped before the comparison, so setting 1.5 on a canvas already at 1 changes nothing.
    match = Clamp01(match);
    if (match == _match) return;
    _match = match;
    GetScene().MarkVisualChange();
}

void Canvas::SetScaleMode(CanvasScaleMode mode) {
    if (mode == _scaleMode) return;
    _scaleMode = mode;
    GetScene().MarkVisualChange();
}

void Canvas::SetPortraitReferenceResolution(Vec2 resolution) {
    STAGE_ASSERT((resolution.x > 0 && resolution.y > 0) || resolution == Vec2{},
                 "Canvas::SetPortraitReferenceResolution was given a size that is neither "
                 "positive nor 0 x 0 (none): ",
                 resolution.x, "x", resolution.y);
    if (resolution == _portraitReference) return;
    _portraitReference = resolution;
    GetScene().MarkVisualChange();
}

void Canvas::SetPortraitMatchWidthOrHeight(float match) {
    match = Clamp01(match);
    if (match == _portraitMatch) return;
    _portraitMatch = match;
    GetScene().MarkVisualChange();
}

bool Canvas::ScalesForPortrait() const {
    if (_portraitReference.x <= 0 || _portraitReference.y <= 0) return false;
    Vec2 screen = Renderer::ViewRectOf(GetScene()).Size();
    // A square view is not portrait and keeps the landscape scaling.
    return screen.y > screen.x;
}

namespace {

// Blending on a log scale treats a window twice as wide and half as high as the reference
// evenly: the halfway blend of the two gives 1.
float BlendedScale(Vec2 screen, Vec2 reference, float match) {
    float logWidth = std::log2(screen.x / reference.x);
    float logHeight = std::log2(screen.y / reference.y);
    return std::exp2(Lerp(logWidth, logHeight, match));
}

}  // namespace

float Canvas::ScaleFactor() const {
    Vec2 screen = Renderer::ViewRectOf(GetScene()).Size();
    // An empty view has no usable logarithm or ratio; 1 also keeps the division in Size() valid.
    if (screen.x <= 0 || screen.y <= 0) return 1;
    // Tested before the scale mode, so a portrait reference takes precedence over Expand while the
    // view is upright.
    if (ScalesForPortrait()) return BlendedScale(screen, _portraitReference, _portraitMatch);
    if (_scaleMode == CanvasScaleMode::Expand)
        return std::min(screen.x / _referenceResolution.x, screen.y / _referenceResolution.y);
    return BlendedScale(screen, _referenceResolution, _match);
}

// A 720 x 1600 view with a 1080 x 1920 portrait reference and match 0 has scale 2/3, which gives
// 1080 x 2400 units.
Vec2 Canvas::Size() const {
    return Renderer::ViewRectOf(GetScene()).Size() / ScaleFactor();
}

}  // namespace stage
