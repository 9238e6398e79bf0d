/*
 * Widens an orthographic camera's view to MinWidth where the screen is too narrow, never going
 * below the size read in Awake. With MinWidth 10 and a view twice as tall as wide, the half height
 * is at least 10.
 */
#include "minigame/ViewWidthFit.h"

#include <algorithm>

#include "engine/core/SceneObject.h"
#include "engine/render/Camera.h"

STAGE_REGISTER(ViewWidthFit);

void ViewWidthFit::Awake() {
    if (const stage::Camera* camera = Object().Get<stage::Camera>())
        _baseSize = camera->OrthographicSize();
}

void ViewWidthFit::LateUpdate() {
    stage::Camera* camera = Object().Get<stage::Camera>();
    if (!camera || _baseSize <= 0) return;
    const stage::Vec2 view = camera->ViewSize();
    if (view.x <= 0 || view.y <= 0) return;
    // The view's height for MinWidth at this screen's aspect, as a half height.
    const float wanted = std::max(_baseSize, MinWidth * (view.y / view.x) * 0.5f);
    if (wanted != camera->OrthographicSize()) camera->SetOrthographicSize(wanted);
}
