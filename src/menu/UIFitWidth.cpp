/*
 * Sizes the object's own rectangle from its parent's, writing only when the width really moves.
 */
#include "menu/UIFitWidth.h"

#include <algorithm>
#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/ui/RectTransform.h"

STAGE_REGISTER(UIFitWidth);

bool UIFitWidth::Fit() {
    stage::RectTransform* rect = Object().Get<stage::RectTransform>();
    stage::RectTransform* parent = rect ? rect->ParentRect() : nullptr;
    if (!rect || !parent) return false;
    // With the defaults, a parent 800 wide gives min(1200, 752) = 752; the floor of 1 keeps a tiny
    // parent from giving a negative width.
    const float width = std::max(1.0f, std::min(MaxWidth, parent->Size().x - 2 * Margin));
    stage::Vec2 size = rect->SizeDelta();
    if (std::abs(size.x - width) < 0.01f) return false;
    size.x = width;
    rect->SetSizeDelta(size);
    return true;
}
