#pragma once

#include <cstdint>
#include <optional>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/data/Record.h"

namespace stage {

class Camera;
class Scene;

// The part of the world a rig's view may show, in world units: {"Min": [x, y], "Max": [x, y]}.
struct CameraBounds {
    Vec2 Min;
    Vec2 Max;

    STAGE_RECORD(CameraBounds) {
        STAGE_ABOUT("the part of the world a camera rig's view may show, in world units");
        STAGE_FIELD(Min, "the bottom left corner");
        STAGE_FIELD(Max, "the top right corner");
    }
};

// A follow camera rig: a point of view that tracks a target. Of the rigs that are active and
// enabled, the live one is that of the highest Priority, and among equals the one enabled most
// recently; the renderer places the main camera (x and y, keeping its depth) where the live rig
// is. A rig follows its target late in each frame, so the camera shows where things ended up.
//
// Following is smooth when Damping is set: the rig closes the distance to its goal as a first
// order lag with that time constant, so after Damping seconds it has covered 1 - 1/e (about 63%)
// of a step of its target, whatever the frame rate. The goal is the target plus FollowOffset,
// held where the main camera's view stays inside Bounds (a view larger than the bounds is
// centred on them). A rig that becomes active starts on its goal.
//
// When the live rig changes, the main camera blends from where it was to the new live rig over
// that rig's BlendTime (eased in and out; 0 cuts in the same frame).
class CameraRig : public Behaviour {
    STAGE_BEHAVIOUR(CameraRig, Behaviour)
    STAGE_RECORD(CameraRig) {
        STAGE_ABOUT("a point of view that follows a target; the live rig places the main camera");
        stageFields.Field("Priority", &CameraRig::_priority,
                          "the active rig of the highest priority is the live one; among equals, "
                          "the one enabled last");
        STAGE_FIELD(Follow, "what the rig tracks; empty: it stays where it is");
        STAGE_FIELD(FollowOffset, "added to the target's position, in world units");
        STAGE_FIELD(Damping,
                    "seconds of scaled time the rig lags behind its goal (a time constant); 0: "
                    "stays on it");
        STAGE_FIELD(Bounds, "where the view may look; null: anywhere");
        STAGE_FIELD(BlendTime,
                    "seconds of scaled time the view takes to come over when this rig becomes the "
                    "live one; 0: a cut");
    }

    static CameraRig* Live(Scene& scene);

    int Priority() const { return _priority; }
    void SetPriority(int priority);
    // What the rig tracks; absent: the rig stays where it is.
    Ref<SceneObject> Follow;
    // Added to the target's position.
    Vec2 FollowOffset;
    // Seconds of scaled time: the time constant of the following. 0 keeps the rig on its goal.
    float Damping = 0;
    // Where the view may look; none: anywhere.
    std::optional<CameraBounds> Bounds;
    // Seconds of scaled time the view takes to come over to this rig when it becomes the live
    // one; 0 cuts.
    float BlendTime = 0;

    uint64_t EnabledOrder() const { return _enabledOrder; }
    // Where the rig is heading: the target plus the offset, inside the bounds. Without a target,
    // where the rig is now (inside the bounds).
    Vec2 Goal() const;
    // Moves the rig onto its goal now, without damping.
    void Track();
    // One frame of following, `delta` seconds long. Done once per frame: a second call in the
    // same frame does the frame's step again from where the rig was when the frame's first call
    // came, towards the goal as it is now (the renderer calls it again after everything has
    // moved, so that a target moved late in the frame is not a frame behind).
    void Step(float delta);

protected:
    void OnEnable() override;
    void LateUpdate() override;

private:
    void MoveTo(Vec2 position);

    int _priority = 10;
    uint64_t _enabledOrder = 0;
    uint64_t _stepFrame = UINT64_MAX;
    Vec2 _stepFrom;
};

// Places the main camera where the live rig is, once per frame, blending when the live rig
// changes. The renderer keeps one and calls it in the Render phase.
class CameraRigDirector {
public:
    // Puts `camera` (x and y; its depth stays) where the live rig of `scene` is this frame. A
    // second call in the same frame places it again without advancing a blend.
    void Place(Scene& scene, Camera& camera);
    // A blend is under way: the camera moves from frame to frame even when nothing else does.
    bool Blending() const { return _blending; }

private:
    Ref<CameraRig> _live;
    bool _hadLive = false;
    bool _blending = false;
    Vec2 _blendFrom;
    float _blendElapsed = 0;
    float _blendDuration = 0;
    uint64_t _frame = UINT64_MAX;
};

}  // namespace stage
