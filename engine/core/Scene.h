#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/core/Random.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/routine/Scheduler.h"

namespace stage {

// The parts of one frame, in the order they run.
enum class FramePhase {
    Input,       // input is read
    Physics,     // fixed physics steps and trigger contacts
    Start,       // first-frame hooks of new behaviours
    Update,      // per-frame updates
    Routines,    // routines whose wait has ended
    Timeline,    // timeline players advance
    Tween,       // tweens advance and run their completion actions
    Animation,   // animation controllers apply
    LateUpdate,  // late-frame updates
    Render,      // drawing
    Reclaim,     // memory of destroyed objects and ended routines is freed
};

class Scene;

// An engine service that takes part in the frame (input, physics, timelines, tweens, rendering).
// Systems are called for every phase in the order they were added and pick the ones they need.
class System {
public:
    virtual ~System() = default;
    virtual void OnPhase(FramePhase phase) = 0;
};

struct SceneSettings {
    uint64_t Seed = 1;
};

// The world: it owns every scene object, the clock, the routine scheduler and the engine
// services, and runs the frame. The scene most recently made is Scene::Current() while it lives,
// which is how code that has no scene at hand (a game singleton) reaches one.
class Scene {
public:
    explicit Scene(SceneSettings settings = {});
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    static Scene* Current();

    // Creates an active object, at the root or as the last child of `parent`.
    SceneObject& CreateObject(std::string name, SceneObject* parent = nullptr);
    // Finds an object active in the hierarchy by name, or by a path of names from a root
    // ("Canvas/Panel/Button"). Returns null when there is none.
    SceneObject* Find(std::string_view nameOrPath) const;
    // The same, including inactive objects.
    SceneObject* FindIncludingInactive(std::string_view nameOrPath) const;
    template <typename T>
    T* FindBehaviour() const {
        for (const FrameSlot& slot : _slots)
            if (Behaviour* b = slot.Target();
                b && !b->_destroyed && b->Object().ActiveInHierarchy())
                if (auto* typed = dynamic_cast<T*>(b)) return typed;
        return nullptr;
    }

    // Destroys at once: disabled and destroyed hooks run, routines end and every Ref reads
    // absent within the call. The memory is reclaimed at the end of the frame.
    void Destroy(SceneObject& object);
    void Destroy(Behaviour& behaviour);

    // Keeps the tree of `object`'s root alive across Load and Unload.
    void KeepOnLoad(SceneObject& object);
    // Destroys every root tree that is not kept.
    void Unload();
    // Unloads, then builds the new content.
    void Load(const std::function<void(Scene&)>& build);

    std::span<SceneObject* const> Roots() const { return _roots; }

    Time& GetTime() { return _time; }
    const Time& GetTime() const { return _time; }
    Scheduler& GetScheduler() { return _scheduler; }
    Random& GetRandom() { return _random; }

    template <typename T, typename... Args>
    T& AddSystem(Args&&... args) {
        STAGE_ASSERT(!GetSystem<T>(), "AddSystem: the scene already has a ", typeid(T).name());
        auto system = std::make_unique<T>(std::forward<Args>(args)...);
        T& result = *system;
        _systems.push_back({std::type_index(typeid(T)), std::move(system)});
        return result;
    }
    template <typename T>
    T* GetSystem() const {
        for (const auto& entry : _systems)
            if (entry.Type == std::type_index(typeid(T))) return static_cast<T*>(entry.Value.get());
        return nullptr;
    }

    // Runs one frame: the clock advances by the given deltas, then every phase runs.
    void Frame(double unscaledDelta, double realDelta);
    void Frame(double delta) { Frame(delta, delta); }
    void RunPhase(FramePhase phase);

    // Asks the run loop to stop after the current frame.
    void Quit() { _quitRequested = true; }
    bool QuitRequested() const { return _quitRequested; }

    // Bumped by every change that can alter what is drawn.
    uint64_t VisualVersion() const { return _visualVersion; }
    void MarkVisualChange() { ++_visualVersion; }

    // Whether this frame's picture is wanted (true unless the run loop says otherwise). A loop
    // that runs several logic frames per presented frame (fast-forward) lowers it for all but
    // one; the renderer draws nothing in those, and what they changed is drawn in the next frame
    // that is shown.
    bool FrameShown() const { return _frameShown; }
    void SetFrameShown(bool shown) { _frameShown = shown; }

    size_t ObjectCount() const { return _objects.size(); }

private:
    friend class SceneObject;
    friend class Transform;
    friend class Behaviour;

    struct SystemEntry {
        std::type_index Type;
        std::unique_ptr<System> Value;
    };

    void AddRoot(SceneObject& object);
    void RemoveRoot(SceneObject& object);
    size_t RootIndex(const SceneObject& object) const;
    void SetRootIndex(SceneObject& object, size_t index);
    void Register(Behaviour& behaviour);
    void QueueStart(Behaviour& behaviour);
    void SyncSlot(Behaviour& behaviour);
    void Retire(std::unique_ptr<Behaviour> behaviour);
    SceneObject* FindIn(std::string_view nameOrPath, bool activeOnly) const;
    void RunStart();
    void RunUpdate();
    void RunLateUpdate();
    void ReclaimMemory();

    SceneSettings _settings;
    Time _time;
    Random _random;
    Scheduler _scheduler;
    std::vector<std::unique_ptr<SceneObject>> _objects;
    std::vector<SceneObject*> _roots;
    // Every behaviour in creation order, with the hooks it takes this frame mirrored beside it,
    // so the per-frame loops read one dense array and touch a behaviour only to call it.
    // Destroyed ones are nulled and compacted at the reclaim point.
    // The hook bits ride in the low bits of the pointer (a behaviour is at least 8-aligned),
    // which keeps a slot at 8 bytes.
    class FrameSlot {
    public:
        FrameSlot(Behaviour* target, uint8_t hooks) : _bits(uintptr_t(target) | hooks) {}
        Behaviour* Target() const { return reinterpret_cast<Behaviour*>(_bits & ~uintptr_t(7)); }
        uint8_t Hooks() const { return uint8_t(_bits & 7); }

    private:
        uintptr_t _bits;
    };
    static_assert(alignof(Behaviour) >= 8);
    std::vector<FrameSlot> _slots;
    std::vector<Behaviour*> _startQueue, _startBatch;
    std::vector<std::unique_ptr<SceneObject>> _deadObjects;
    std::vector<std::unique_ptr<Behaviour>> _deadBehaviours;
    std::vector<SystemEntry> _systems;
    std::vector<ObjectId> _objectsToCompact;
    // The subtree being turned on or off, one list per depth of nesting (a hook may turn other
    // objects on or off), kept with their capacity: switching objects every few frames (a
    // timeline's activation tracks) allocates nothing once the lists have grown.
    std::vector<std::unique_ptr<std::vector<SceneObject*>>> _subtreeLists;
    size_t _subtreeDepth = 0;
    size_t _nullBehaviours = 0;
    uint64_t _visualVersion = 1;
    bool _quitRequested = false;
    bool _frameShown = true;
    bool _destroyingScene = false;
    Scene* _previousCurrent = nullptr;
};

}  // namespace stage
