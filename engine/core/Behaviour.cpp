#include "engine/core/Behaviour.h"

#include "engine/core/Guarded.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"

namespace stage {

Behaviour::~Behaviour() = default;

Transform& Behaviour::GetTransform() const {
    return _object->GetTransform();
}

Scene& Behaviour::GetScene() const {
    return _object->GetScene();
}

void Behaviour::SetEnabled(bool enabled) {
    if (_enabled == enabled) return;
    _enabled = enabled;
    if (_object) {
        _object->GetScene().MarkVisualChange();
        RefreshActive();
    }
}

void Behaviour::EnsureAwake() {
    if (_awoken || _destroyed) return;
    _awoken = true;
    Guarded(this, "Awake", [this] { Awake(); });
}

void Behaviour::DropHook(uint8_t hook) {
    _hooks &= uint8_t(~hook);
    _object->GetScene().SyncSlot(*this);
}

void Behaviour::RefreshActive() {
    bool active = !_destroyed && _awoken && _enabled && _object->_activeInHierarchy;
    if (active == _activeAndEnabled) return;
    _activeAndEnabled = active;
    _object->GetScene().SyncSlot(*this);
    if (active) {
        Guarded(this, "OnEnable", [this] { OnEnable(); });
        // OnEnable may have turned it off again; it is queued only while it stays on.
        if (_activeAndEnabled && !_started && !_startQueued) _object->GetScene().QueueStart(*this);
    } else {
        // Routines belong to the object's life, not to the enabled flag: disabling a behaviour
        // on an active object leaves its routines running.
        if (!_object->_activeInHierarchy || _destroyed) StopAllRoutines();
        Guarded(this, "OnDisable", [this] { OnDisable(); });
    }
}

RoutineHandle Behaviour::StartRoutine(Routine routine) {
    STAGE_ASSERT(routine.Valid(), "StartRoutine on '", _object ? _object->Name() : "?",
                 "' was given an empty routine");
    if (_destroyed || !_object->_activeInHierarchy) {
        Log::Error(Str("A routine cannot start on '", _object->Name(), "' (", Type()->Name,
                       "): the object is ", _destroyed ? "destroyed" : "inactive"));
        return {};
    }

    // Handles of ended routines are dropped before the list grows, so a behaviour that starts
    // routines all game long keeps a short list.
    if (_routines.size() == _routines.capacity())
        std::erase_if(_routines, [](const RoutineHandle& h) { return !h.IsRunning(); });

    RoutineHandle handle = _object->GetScene().GetScheduler().Start(std::move(routine), Id());
    if (!handle.IsRunning()) return handle;
    // The first step may have deactivated or destroyed the host before the handle was known.
    if (_destroyed || !_object->_activeInHierarchy) {
        handle.Stop();
        return handle;
    }
    _routines.push_back(handle);
    return handle;
}

void Behaviour::StopRoutine(RoutineHandle handle) {
    handle.Stop();
}

void Behaviour::StopAllRoutines() {
    // Stopping only marks the routines; their frames are destroyed at the frame's reclaim
    // point, so nothing here can re-enter this list.
    for (const RoutineHandle& handle : _routines)
        handle.Stop();
    _routines.clear();
}

}  // namespace stage
