#pragma once

#include <vector>

#include "engine/core/BlockPool.h"
#include "engine/core/Entity.h"
#include "engine/core/Type.h"
#include "engine/routine/Routine.h"
#include "engine/routine/Scheduler.h"

namespace stage {

class Scene;
class SceneObject;
class Transform;

// Base of every component. The scene calls the hooks in this order over a life:
//   Awake      created: when attached to an active object, or when its object first becomes
//              active in the hierarchy
//   OnEnable   each time (enabled flag, object active in hierarchy) turns on
//   Start      once, before its first Update, in the frame's first-frame phase
//   Update     every frame while enabled
//   LateUpdate every frame while enabled, after routines, timelines, tweens and animation
//   OnDisable  each time that pair turns off (also before destruction)
//   OnDestroy  once, if Awake ran
// Within a phase behaviours are visited in creation order; one created during a phase joins
// from the next phase. Every hook is called through Guarded (engine/core/Guarded.h): one that
// throws is logged and counts as having run, and the life goes on.
class Behaviour : public Entity {
public:
    Behaviour() = default;
    ~Behaviour() override;

    // Behaviours of every class come from the block pool (the size is the derived class's, as
    // the destructor is virtual).
    static void* operator new(std::size_t size) { return BlockPool::Allocate(size); }
    static void operator delete(void* block, std::size_t size) { BlockPool::Free(block, size); }

    static TypeId StaticType() {
        static const TypeInfo info{"Behaviour", nullptr};
        return &info;
    }
    virtual TypeId Type() const { return StaticType(); }

    SceneObject& Object() const { return *_object; }
    Transform& GetTransform() const;
    Scene& GetScene() const;

    bool Enabled() const { return _enabled; }
    void SetEnabled(bool enabled);
    bool IsActiveAndEnabled() const { return _activeAndEnabled; }
    bool IsDestroyed() const { return _destroyed; }

    // Runs the routine's first step now; the routine ends when this behaviour's object is
    // deactivated or destroyed.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle handle);
    void StopAllRoutines();

    // 2D trigger contacts, delivered in the frame's physics phase.
    virtual void OnTriggerEnter2D(SceneObject& /*other*/) {}
    virtual void OnTriggerExit2D(SceneObject& /*other*/) {}

protected:
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    // The base versions mark the behaviour as having no such hook, so the frame skips it.
    virtual void Update() { DropHook(kHasUpdate); }
    virtual void LateUpdate() { DropHook(kHasLateUpdate); }
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

private:
    friend class SceneObject;
    friend class Scene;

    static constexpr uint8_t kHasUpdate = 1, kHasLateUpdate = 2;

    void EnsureAwake();
    void RefreshActive();
    void DropHook(uint8_t hook);

    SceneObject* _object = nullptr;
    std::vector<RoutineHandle> _routines;
    size_t _listIndex = 0;  // place in the scene's creation-ordered list
    uint8_t _hooks = kHasUpdate | kHasLateUpdate;
    bool _enabled = true;
    bool _awoken = false;
    bool _started = false;
    bool _startQueued = false;
    bool _activeAndEnabled = false;
    bool _destroyed = false;
};

}  // namespace stage
