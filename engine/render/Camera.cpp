/*
 * Chooses the camera a scene is drawn through and converts between window pixels and world units.
 * Both conversions and the view size rest on PixelsPerUnit and the renderer's world rect, which
 * are worked out again on each call, so nothing here has to be refreshed when the rect changes.
 * The setters mark a visual change when their value really differs.
 */
#include "engine/render/Camera.h"

#include <algorithm>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Rect.h"
#include "engine/render/Renderer.h"

STAGE_REGISTER(stage::Camera);

namespace stage {

namespace {

// Depth first, in hierarchy order, without allocating.
Camera* FirstCamera(SceneObject& object, bool mainOnly) {
    // An inactive object rules out its whole subtree.
    if (!object.ActiveInHierarchy()) return nullptr;
    if (Camera* camera = object.Get<Camera>();
        camera && camera->IsActiveAndEnabled() && (camera->IsMain || !mainOnly))
        return camera;
    // Reached also when the object's own camera is disabled or not main, so such a camera doesn't
    // hide those below it.
    for (Transform* child : object.GetTransform().Children())
        if (Camera* found = FirstCamera(child->Object(), mainOnly)) return found;
    return nullptr;
}

}  // namespace

Camera* Camera::Main(Scene& scene) {
    // The first pass covers all roots, so a main camera under the last root wins over an ordinary
    // one under the first.
    for (bool mainOnly : {true, false})
        for (SceneObject* root : scene.Roots())
            if (Camera* camera = FirstCamera(*root, mainOnly)) return camera;
    return nullptr;
}

void Camera::SetOrthographicSize(float size) {
    // PixelsPerUnit divides by this size, so zero must not get through.
    STAGE_ASSERT(size > 0,
                 "Camera::SetOrthographicSize was given a size that is not positive: ", size);
    if (size == _orthographicSize) return;
    _orthographicSize = size;
    GetScene().MarkVisualChange();
}

void Camera::SetBackgroundColor(Color color) {
    if (color == _backgroundColor) return;
    _backgroundColor = color;
    GetScene().MarkVisualChange();
}

void Camera::SetCoverWidth(float width) {
    STAGE_ASSERT(width >= 0, "Camera::SetCoverWidth was given a negative width: ", width);
    // CameraRigDirector::Place sets this on every call; without the early return, an idle view
    // would be marked as changed each time.
    if (width == _coverWidth) return;
    _coverWidth = width;
    GetScene().MarkVisualChange();
}

float Camera::PixelsPerUnit() const {
    const Rect view = Renderer::WorldRectOf(GetScene());
    // A rect 1080 pixels high at size 5.4 gives 1080 / 10.8 = 100 pixels per unit.
    const float byHeight = view.height / (2 * _orthographicSize);
    if (_coverWidth <= 0) return byHeight;
    // The larger scale shows less of the world: for a 2560 x 1080 rect and a cover width of 19.2,
    // 133.3 beats 100, and the view becomes 19.2 x 8.1 units.
    return std::max(byHeight, view.width / _coverWidth);
}

Vec2 Camera::ViewSize() const {
    return Renderer::WorldRectOf(GetScene()).Size() / PixelsPerUnit();
}

Vec3 Camera::ScreenToWorldPoint(Vec3 screen) const {
    Vec2 centre = Renderer::WorldRectOf(GetScene()).Center();
    Vec3 position = GetTransform().Position();
    float ppu = PixelsPerUnit();
    // At 100 pixels per unit, a point 200 pixels right of the centre lies 2 units right of the
    // camera. The z is already in world units and isn't scaled.
    return {position.x + (screen.x - centre.x) / ppu, position.y + (screen.y - centre.y) / ppu,
            position.z + screen.z};
}

// The inverse of ScreenToWorldPoint; z comes out negative for a point behind the camera.
Vec3 Camera::WorldToScreenPoint(Vec3 world) const {
    Vec2 centre = Renderer::WorldRectOf(GetScene()).Center();
    Vec3 position = GetTransform().Position();
    float ppu = PixelsPerUnit();
    return {centre.x + (world.x - position.x) * ppu, centre.y + (world.y - position.y) * ppu,
            world.z - position.z};
}

Ray Camera::ScreenPointToRay(Vec2 screen) const {
    return {ScreenToWorldPoint(Vec3(screen, 0)), {0, 0, 1}};
}

}  // namespace stage
