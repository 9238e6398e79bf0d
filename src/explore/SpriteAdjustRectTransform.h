#pragma once

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/data/Record.h"
#include "engine/ui/RectTransform.h"

// Makes a sprite in the world take the size of a UI rectangle: late in every frame its object's
// local scale becomes the rectangle's size (in the canvas's reference units) times ScaleFactor,
// with a depth scale of 0 (the object holds a flat sprite). Without a rectangle the last scale
// stays.
class SpriteAdjustRectTransform : public stage::Behaviour {
    STAGE_BEHAVIOUR(SpriteAdjustRectTransform, stage::Behaviour)

public:
    stage::Ref<stage::RectTransform> Rect_Target;
    // World scale per unit of rectangle size.
    float ScaleFactor = 0.01f;

    STAGE_RECORD(SpriteAdjustRectTransform) {
        STAGE_ABOUT("sizes a sprite in the world to a UI rectangle, late in every frame");
        STAGE_FIELD(Rect_Target, "the rectangle; empty: the last scale stays");
        STAGE_FIELD(ScaleFactor, "world scale per reference unit of the rectangle's size");
    }

protected:
    void LateUpdate() override;
};
