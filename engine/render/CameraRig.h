#pragma once

#include <cstdint>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/data/Record.h"

namespace stage {

class Scene;

// A follow camera rig: a point of view that tracks a target. Of the rigs that are active and
// enabled, the live one is that of the highest Priority, and among equals the one enabled most
// recently; the renderer places the main camera (x and y, keeping its depth) where the live rig
// is. A rig follows its target late in each frame, so the camera shows where things ended up.
class CameraRig : public Behaviour {
    STAGE_BEHAVIOUR(CameraRig, Behaviour)
    STAGE_RECORD(CameraRig) {
        stageFields.Field("Priority", &CameraRig::_priority);
        STAGE_FIELD(Follow);
        STAGE_FIELD(FollowOffset);
    }

    static CameraRig* Live(Scene& scene);

    int Priority() const { return _priority; }
    void SetPriority(int priority);
    // What the rig tracks; absent: the rig stays where it is.
    Ref<SceneObject> Follow;
    // Added to the target's position.
    Vec2 FollowOffset;

    uint64_t EnabledOrder() const { return _enabledOrder; }
    // Moves the rig onto its target now.
    void Track();

protected:
    void OnEnable() override;
    void LateUpdate() override { Track(); }

private:
    int _priority = 10;
    uint64_t _enabledOrder = 0;
};

}  // namespace stage
