/*
 * Writes x and y to the object's position, carrying its current z over.
 */
#include "explore/CameraController.h"

#include "engine/core/Transform.h"

STAGE_REGISTER(CameraController);

void CameraController::AdjustCameraPosition(stage::Vec2 pos) {
    stage::Transform& transform = GetTransform();
    transform.SetPosition({pos.x, pos.y, transform.Position().z});
}
