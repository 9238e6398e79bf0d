/*
 * Gives an object one point on screen, asking for its RectTransform before its SpriteDisplay, so
 * an object that carries both answers with its UI rect.
 */
#include "engine/ui/ScreenPoint.h"

#include "engine/core/SceneObject.h"
#include "engine/render/Camera.h"
#include "engine/render/SpriteDisplay.h"
#include "engine/ui/RectTransform.h"

namespace stage {

std::optional<Vec2> ScreenCenterOf(const SceneObject& object) {
    if (const RectTransform* rect = object.Get<RectTransform>()) return rect->ScreenRect().Center();
    if (const SpriteDisplay* display = object.Get<SpriteDisplay>()) {
        Camera* camera = Camera::Main(object.GetScene());
        if (!camera) return std::nullopt;
        Vec2 centre = display->WorldBounds().Center();
        // The bounds' centre is flat, so the object's own z supplies the depth.
        return camera->WorldToScreenPoint(Vec3(centre, object.GetTransform().Position().z)).XY();
    }
    return std::nullopt;
}

}  // namespace stage
