#include "engine/render/CameraRig.h"

#include "engine/core/Scene.h"

STAGE_REGISTER(stage::CameraRig);

namespace stage {

namespace {

uint64_t nextEnabledOrder = 1;

void FindLive(SceneObject& object, CameraRig*& best) {
    if (!object.ActiveInHierarchy()) return;
    if (CameraRig* rig = object.Get<CameraRig>(); rig && rig->IsActiveAndEnabled()) {
        if (!best || rig->Priority() > best->Priority() ||
            (rig->Priority() == best->Priority() && rig->EnabledOrder() > best->EnabledOrder()))
            best = rig;
    }
    for (Transform* child : object.GetTransform().Children())
        FindLive(child->Object(), best);
}

}  // namespace

CameraRig* CameraRig::Live(Scene& scene) {
    CameraRig* best = nullptr;
    for (SceneObject* root : scene.Roots())
        FindLive(*root, best);
    return best;
}

void CameraRig::SetPriority(int priority) {
    if (priority == _priority) return;
    _priority = priority;
    GetScene().MarkVisualChange();
}

void CameraRig::OnEnable() {
    _enabledOrder = nextEnabledOrder++;
    // A change of the live rig moves the camera: the next frame must be drawn.
    GetScene().MarkVisualChange();
    Track();
}

void CameraRig::Track() {
    SceneObject* target = Follow.get();
    if (!target) return;
    Transform& transform = GetTransform();
    Vec3 goal = target->GetTransform().Position();
    Vec3 position = transform.Position();
    Vec3 next{goal.x + FollowOffset.x, goal.y + FollowOffset.y, position.z};
    if (next != position) transform.SetPosition(next);
}

}  // namespace stage
