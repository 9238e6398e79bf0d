/*
 * Keeps a graphic's tint and answers what depends on the objects above it: its place on screen,
 * its group alpha and whether a point hits it. Nothing is cached here, so an answer reflects the
 * ancestors as they are at the call, and a colour change has only to mark the scene.
 */
#include "engine/ui/Graphic.h"

#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/GroupAlpha.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/RectTransform.h"

STAGE_REGISTER(stage::Graphic);

namespace stage {

void Graphic::SetColor(Color color) {
    if (color == _color) return;
    _color = color;
    MarkChanged();
}

void Graphic::MarkChanged() const {
    GetScene().MarkVisualChange();
}

RectTransform* Graphic::GetRectTransform() const {
    return Object().Get<RectTransform>();
}

Rect Graphic::ScreenRect() const {
    RectTransform* rect = GetRectTransform();
    return rect ? rect->ScreenRect() : Rect{};
}

float Graphic::GroupAlphaFactor() const {
    return GroupAlpha::Product(Object());
}

float Graphic::EffectiveAlpha() const {
    return _color.a * GroupAlphaFactor();
}

bool Graphic::IsHitAt(Vec2 screenPoint) const {
    if (!IsActiveAndEnabled() || !RaycastTarget) return false;
    RectTransform* rect = GetRectTransform();
    if (!rect || !rect->ScreenRect().Contains(screenPoint)) return false;
    // The climb starts at the graphic's own object, so a group or mask there counts too. Testing
    // groups one by one is enough, since one alpha of 0 makes the whole product 0.
    for (const SceneObject* up = &Object(); up; up = up->Parent()) {
        if (const GroupAlpha* group = up->Get<GroupAlpha>(); group && group->Enabled())
            if (group->Alpha() <= 0 || !group->BlocksRaycasts) return false;
        if (const RectMask* mask = up->Get<RectMask>(); mask && mask->Enabled())
            if (const RectTransform* clip = up->Get<RectTransform>();
                clip && !clip->ScreenRect().Contains(screenPoint))
                return false;
    }
    return true;
}

void Graphic::Draw(Painter&, float) const {}

}  // namespace stage
