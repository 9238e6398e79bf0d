/*
 * Scales its object to a UI rectangle late in the frame, writing only when the scale changes.
 */
#include "explore/SpriteAdjustRectTransform.h"

#include "engine/core/Transform.h"

STAGE_REGISTER(SpriteAdjustRectTransform);

void SpriteAdjustRectTransform::LateUpdate() {
    stage::RectTransform* rect = Rect_Target.get();
    if (!rect) return;
    stage::Vec2 size = rect->Size();
    // 200 by 100 at 0.01 gives about 2 by 1.
    stage::Vec3 scale{size.x * ScaleFactor, size.y * ScaleFactor, 0};
    if (GetTransform().LocalScale() != scale) GetTransform().SetLocalScale(scale);
}
