#include "engine/render/CameraRig.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Scene.h"
#include "engine/render/Camera.h"

STAGE_REGISTER(stage::CameraBounds);

STAGE_REGISTER(stage::CameraRig);

namespace stage {

namespace {

uint64_t nextEnabledOrder = 1;

// Closer than this (a twentieth of a pixel of 100-pixels-per-unit art) a damped rig lands on its
// goal, so that an idle view stops moving instead of creeping on for ever and redrawing.
constexpr float kLandingDistance = 0.0005f;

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

// `centre` moved so that a view of `half` extents around it stays within [low, high]; a view
// wider than the range is centred on it.
float Hold(float centre, float half, float low, float high) {
    if (high - low <= 2 * half) return (low + high) / 2;
    return std::clamp(centre, low + half, high - half);
}

// Eases a blend in and out; half way at half time.
float Smooth(float t) {
    return t * t * (3 - 2 * t);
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
    // A rig that wakes up starts on its goal rather than gliding in from where it was left.
    _stepFrame = UINT64_MAX;
    Track();
}

void CameraRig::LateUpdate() {
    Step(GetScene().GetTime().DeltaTime());
}

Vec2 CameraRig::Goal() const {
    Vec3 position = GetTransform().Position();
    Vec2 goal{position.x, position.y};
    if (SceneObject* target = Follow.get()) {
        Vec3 followed = target->GetTransform().Position();
        goal = Vec2{followed.x, followed.y} + FollowOffset;
    }
    if (!Bounds) return goal;
    // The view that the main camera would show from here.
    Vec2 half;
    if (Camera* camera = Camera::Main(GetScene())) half = camera->ViewSize() / 2;
    return {Hold(goal.x, half.x, Bounds->Min.x, Bounds->Max.x),
            Hold(goal.y, half.y, Bounds->Min.y, Bounds->Max.y)};
}

void CameraRig::Track() {
    if (!Follow && !Bounds) return;
    MoveTo(Goal());
}

void CameraRig::Step(float delta) {
    if (!Follow && !Bounds) return;
    Vec3 position = GetTransform().Position();
    uint64_t frame = GetScene().GetTime().FrameCount();
    if (frame != _stepFrame) {
        _stepFrame = frame;
        _stepFrom = {position.x, position.y};
    }
    Vec2 goal = Goal();
    if (Damping <= 0) {
        MoveTo(goal);
        return;
    }
    // A first-order lag: the share of the distance covered in `delta` does not depend on how
    // the time is cut into frames.
    Vec2 next = _stepFrom + (goal - _stepFrom) * float(1 - std::exp(-double(delta) / Damping));
    if ((goal - next).Length() < kLandingDistance) next = goal;
    MoveTo(next);
}

void CameraRig::MoveTo(Vec2 next) {
    Transform& transform = GetTransform();
    Vec3 position = transform.Position();
    if (next.x != position.x || next.y != position.y)
        transform.SetPosition({next.x, next.y, position.z});
}

void CameraRigDirector::Place(Scene& scene, Camera& camera) {
    const uint64_t frame = scene.GetTime().FrameCount();
    const bool newFrame = frame != _frame;
    _frame = frame;
    CameraRig* live = CameraRig::Live(scene);
    if (!live) {
        _blending = false;
        camera.SetCoverWidth(0);
        return;
    }
    // A room's view never shows past its sides, however wide the screen: before the step,
    // whose hold on the bounds uses the view's size.
    camera.SetCoverWidth(live->Bounds ? std::max(0.0f, live->Bounds->Max.x - live->Bounds->Min.x)
                                      : 0.0f);
    const float delta = scene.GetTime().DeltaTime();
    live->Step(delta);

    Transform& transform = camera.GetTransform();
    Vec3 position = transform.Position();
    if (live != _live.get()) {
        // The view comes over from wherever it stands now, a blend under way included.
        _blending = _hadLive && live->BlendTime > 0;
        _blendFrom = {position.x, position.y};
        _blendElapsed = 0;
        _blendDuration = live->BlendTime;
        _live = live;
        _hadLive = true;
    }
    // The frame in which the live rig changed is the blend's first.
    if (_blending && newFrame) _blendElapsed += delta;

    Vec3 rig = live->GetTransform().Position();
    Vec2 at{rig.x, rig.y};
    if (_blending) {
        float t = _blendElapsed / _blendDuration;
        if (t >= 1)
            _blending = false;
        else
            at = _blendFrom + (at - _blendFrom) * Smooth(t);
    }
    if (at.x != position.x || at.y != position.y) transform.SetPosition({at.x, at.y, position.z});
}

}  // namespace stage
