#pragma once

#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"
#include "engine/data/Record.h"
#include "engine/render/Rect.h"

namespace stage {

class Painter;
class RectTransform;

// Base of the UI's visible parts (Image, Text); one per object. It fills its object's
// RectTransform. A bare Graphic draws nothing but is hit by ray casts: an invisible tap catcher.
class Graphic : public Behaviour {
    STAGE_BEHAVIOUR(Graphic, Behaviour)
    STAGE_RECORD(Graphic) {
        STAGE_ABOUT("a visible UI part; a bare one draws nothing but catches taps");
        stageFields.Field("Color", &Graphic::_color, "tint and alpha");
        STAGE_FIELD(RaycastTarget, "off: taps pass through it");
    }

    Color GetColor() const { return _color; }
    void SetColor(Color color);
    float Alpha() const { return _color.a; }
    void SetAlpha(float alpha) { SetColor(_color.WithAlpha(alpha)); }

    // Off: UI ray casts pass through this graphic.
    bool RaycastTarget = true;

    RectTransform* GetRectTransform() const;
    // The rect on screen, or an empty rect when the object has no RectTransform.
    Rect ScreenRect() const;
    // The product of the alphas of the group alphas on this object and above it.
    float GroupAlphaFactor() const;
    // Its own alpha times GroupAlphaFactor: how opaque it is drawn.
    float EffectiveAlpha() const;
    // Whether a UI ray cast at the screen point hits it: active and enabled, ray-cast target on,
    // no group above blocking ray casts, effective group alpha above 0, the point inside its rect
    // and inside every RectMask above.
    bool IsHitAt(Vec2 screenPoint) const;

    // Draws it; `alpha` is the group alpha to multiply in. A bare Graphic draws nothing.
    virtual void Draw(Painter& painter, float groupAlpha) const;

protected:
    // Widgets that change what they draw call this.
    void MarkChanged() const;

private:
    Color _color = Color::White();
};

}  // namespace stage
