/*
 * Owns the object tree and drives it through the phases of a frame. A behaviour gets a slot in
 * Register, waits in the start queue, and is called by the update loops once SyncSlot copies its
 * hook bits into that slot. Destruction has two steps: Destroy runs the hooks, releases ids and
 * nulls slots at once, while the memory stays in the dead lists until ReclaimMemory. Hooks may
 * therefore create or destroy things in the middle of a loop, and the loops here are written to
 * tolerate that.
 */
#include "engine/core/Scene.h"

#include <algorithm>

#include "engine/core/Guarded.h"

namespace stage {

namespace {
Scene* currentScene = nullptr;
}  // namespace

Scene::Scene(SceneSettings settings)
    : _settings(settings), _random(settings.Seed), _scheduler(_time) {
    // Scenes can nest: with A made and then B, Current() is B until B ends, and then A again.
    _previousCurrent = currentScene;
    currentScene = this;
}

Scene::~Scene() {
    // Objects go first, with their hooks, while the systems they unregister from still exist.
    _destroyingScene = true;
    // Copied because Destroy runs hooks, and one that creates a root object would grow _roots
    // under the loop. A root already destroyed by another's hook still has its memory here, and
    // Destroy returns early on it.
    std::vector<SceneObject*> roots = _roots;
    for (SceneObject* root : roots)
        Destroy(*root);
    _scheduler.StopAll();
    ReclaimMemory();
    _systems.clear();
    if (currentScene == this) currentScene = _previousCurrent;
}

Scene* Scene::Current() {
    return currentScene;
}

SceneObject& Scene::CreateObject(std::string name, SceneObject* parent) {
    STAGE_ASSERT(!parent || parent->IsAlive(), "CreateObject('", name,
                 "') under a destroyed parent '", parent->Name(), "'");
    STAGE_ASSERT(!parent || &parent->GetScene() == this, "CreateObject('", name,
                 "') under a parent from another scene");
    auto owned = std::make_unique<SceneObject>(*this, std::move(name));
    SceneObject& object = *owned;
    // Lets Destroy take the object out of _objects without a search, so it must match the object's
    // position whenever that changes.
    object._storageIndex = _objects.size();
    _objects.push_back(std::move(owned));
    if (parent) {
        object._transform._parent = &parent->_transform;
        parent->_transform._children.push_back(&object._transform);
    } else {
        AddRoot(object);
    }
    MarkVisualChange();
    object.ParentActivityChanged();
    return object;
}

// Depth-first search in sibling order; children are pushed in reverse so that the first is popped
// first. "Canvas/Panel/Button" splits into first = "Canvas" and rest = "Panel/Button", and rest is
// looked up below each root named Canvas until one has it. A leading slash is dropped, so
// "/Canvas" is still a plain name searched at every depth.
SceneObject* Scene::FindIn(std::string_view path, bool activeOnly) const {
    if (!path.empty() && path.front() == '/') path.remove_prefix(1);
    size_t slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    std::string_view rest = slash == std::string_view::npos ? "" : path.substr(slash + 1);

    // A path starts at a root; a plain name is searched through the whole hierarchy.
    std::vector<SceneObject*> pending(_roots.rbegin(), _roots.rend());
    while (!pending.empty()) {
        SceneObject* object = pending.back();
        pending.pop_back();
        // Skips the whole subtree too, since nothing below an inactive object is active in the
        // hierarchy.
        if (activeOnly && !object->ActiveInHierarchy()) continue;
        if (object->Name() == first) {
            if (rest.empty()) return object;
            Transform* found = object->GetTransform().Find(rest);
            if (found && (!activeOnly || found->Object().ActiveInHierarchy()))
                return &found->Object();
        }
        if (slash != std::string_view::npos) continue;
        auto children = object->GetTransform().Children();
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            pending.push_back(&(*it)->Object());
    }
    return nullptr;
}

SceneObject* Scene::Find(std::string_view nameOrPath) const {
    return FindIn(nameOrPath, true);
}

SceneObject* Scene::FindIncludingInactive(std::string_view nameOrPath) const {
    return FindIn(nameOrPath, false);
}

void Scene::Destroy(SceneObject& object) {
    STAGE_ASSERT(&object.GetScene() == this, "Destroy of '", object.Name(),
                 "' through a scene that does not own it");
    if (!object.IsAlive() || object._destroying) return;

    // Mark first: nothing below may be activated, given behaviours or destroyed twice by a
    // hook that runs during this call.
    std::vector<SceneObject*> subtree;
    SceneObject::CollectSubtree(object, subtree);
    for (SceneObject* o : subtree)
        o->_destroying = true;

    if (object._activeInHierarchy) object.Deactivate();

    // Hooks may have added children; those are destroyed too.
    subtree.clear();
    SceneObject::CollectSubtree(object, subtree);
    for (SceneObject* o : subtree) {
        o->_destroying = true;
        for (auto& b : o->_behaviours)
            if (b) b->StopAllRoutines();
    }
    for (SceneObject* o : subtree) {
        // Indexed with the size read again each time, because OnDestroy is foreign code that may
        // touch this list. The flag is set before the hook, so a hook that destroys its own
        // behaviour returns at once.
        for (size_t i = 0; i < o->_behaviours.size(); ++i) {
            Behaviour* b = o->_behaviours[i].get();
            if (!b || b->_destroyed) continue;
            b->_destroyed = true;
            if (b->_awoken) Guarded(b, "OnDestroy", [b] { b->OnDestroy(); });
        }
    }

    // Now every Ref to the tree reads absent; memory waits for the reclaim point.
    subtree.clear();
    SceneObject::CollectSubtree(object, subtree);
    object._transform.Detach();
    for (SceneObject* o : subtree) {
        for (auto& b : o->_behaviours) {
            if (!b) continue;
            b->_destroyed = true;
            b->StopAllRoutines();
            b->ReleaseId();
            // A behaviour destroyed on its own earlier has already had its slot nulled; the check
            // keeps _nullBehaviours from counting it twice.
            if (_slots[b->_listIndex].Target() == b.get()) {
                _slots[b->_listIndex] = {nullptr, 0};
                ++_nullBehaviours;
            }
        }
        o->ReleaseId();
        size_t index = o->_storageIndex;
        std::unique_ptr<SceneObject> owned = std::move(_objects[index]);
        // Swap and pop: with five objects, removing index 1 moves the one at 4 into 1 and
        // renumbers it. The last object is only popped, as its entry is already null and could not
        // be renumbered.
        if (index + 1 != _objects.size()) {
            _objects[index] = std::move(_objects.back());
            _objects[index]->_storageIndex = index;
        }
        _objects.pop_back();
        _deadObjects.push_back(std::move(owned));
    }
    MarkVisualChange();
}

void Scene::Destroy(Behaviour& behaviour) {
    if (behaviour._destroyed || !behaviour._object) return;
    SceneObject& object = *behaviour._object;
    behaviour.StopAllRoutines();
    if (behaviour._activeAndEnabled) {
        // Cleared and synced before the hook runs, so an update loop in progress finds no hook
        // bits and passes this behaviour by.
        behaviour._activeAndEnabled = false;
        SyncSlot(behaviour);
        Guarded(&behaviour, "OnDisable", [&behaviour] { behaviour.OnDisable(); });
    }
    if (behaviour._destroyed) return;  // OnDisable destroyed it, or its object
    behaviour._destroyed = true;
    if (behaviour._awoken)
        Guarded(&behaviour, "OnDestroy", [&behaviour] { behaviour.OnDestroy(); });
    // Repeated because OnDisable or OnDestroy may have started new routines.
    behaviour.StopAllRoutines();
    behaviour.ReleaseId();
    if (_slots[behaviour._listIndex].Target() == &behaviour) {
        _slots[behaviour._listIndex] = {nullptr, 0};
        ++_nullBehaviours;
    }
    // A behaviour whose object is being destroyed is reclaimed with the object.
    if (object._destroying || !object.IsAlive()) return;
    for (auto& slot : object._behaviours) {
        if (slot.get() == &behaviour) {
            // Leaves a null in the object's list so that loops over it keep their positions. The
            // object is noted by id, since it may itself be destroyed before the list is
            // compacted.
            _deadBehaviours.push_back(std::move(slot));
            _objectsToCompact.push_back(object.Id());
            break;
        }
    }
    MarkVisualChange();
}

void Scene::KeepOnLoad(SceneObject& object) {
    STAGE_ASSERT(object.IsAlive(), "KeepOnLoad on destroyed object '", object.Name(), "'");
    object.GetTransform().Root()->Object()._keepOnLoad = true;
}

void Scene::Unload() {
    // Ids, not pointers: destroying one root can run a hook that destroys another, whose id then
    // resolves to null. Roots created by those hooks are not in the list and stay.
    std::vector<ObjectId> doomed;
    for (SceneObject* root : _roots)
        if (!root->_keepOnLoad) doomed.push_back(root->Id());
    for (ObjectId id : doomed)
        if (auto* root = static_cast<SceneObject*>(Entity::Resolve(id))) Destroy(*root);
}

void Scene::Load(const std::function<void(Scene&)>& build) {
    Unload();
    if (build) build(*this);
}

void Scene::AddRoot(SceneObject& object) {
    _roots.push_back(&object);
}

void Scene::RemoveRoot(SceneObject& object) {
    std::erase(_roots, &object);
}

// Returns the number of roots when the object is not one.
size_t Scene::RootIndex(const SceneObject& object) const {
    auto it = std::find(_roots.begin(), _roots.end(), &object);
    return size_t(it - _roots.begin());
}

// The index counts positions after the object is taken out: moving A to 1 in [A, B, C] gives [B,
// A, C]. Anything past the end means last.
void Scene::SetRootIndex(SceneObject& object, size_t index) {
    std::erase(_roots, &object);
    index = std::min(index, _roots.size());
    _roots.insert(_roots.begin() + ptrdiff_t(index), &object);
}

void Scene::Register(Behaviour& behaviour) {
    behaviour._listIndex = _slots.size();
    _slots.push_back({&behaviour, 0});
}

// Must be called after any change to the flags read here, or the update loops act on stale bits. A
// slot already nulled by Destroy is left alone.
void Scene::SyncSlot(Behaviour& behaviour) {
    FrameSlot& slot = _slots[behaviour._listIndex];
    if (slot.Target() != &behaviour) return;
    bool running = behaviour._activeAndEnabled && behaviour._started && !behaviour._destroyed;
    slot = {&behaviour, running ? behaviour._hooks : uint8_t(0)};
}

void Scene::QueueStart(Behaviour& behaviour) {
    behaviour._startQueued = true;
    _startQueue.push_back(&behaviour);
}

void Scene::Frame(double unscaledDelta, double realDelta) {
    _time.BeginFrame(unscaledDelta, realDelta);
    for (FramePhase phase :
         {FramePhase::Input, FramePhase::Physics, FramePhase::Start, FramePhase::Update,
          FramePhase::Routines, FramePhase::Timeline, FramePhase::Tween, FramePhase::Animation,
          FramePhase::LateUpdate, FramePhase::Render, FramePhase::Reclaim})
        RunPhase(phase);
}

void Scene::RunPhase(FramePhase phase) {
    // Systems may be added while a phase runs; they join at the next phase.
    auto runSystems = [this, phase] {
        size_t count = _systems.size();
        for (size_t i = 0; i < count; ++i)
            _systems[i].Value->OnPhase(phase);
    };
    switch (phase) {
        case FramePhase::Start:
            RunStart();
            break;
        case FramePhase::Update:
            RunUpdate();
            break;
        case FramePhase::Routines:
            _scheduler.ResumeDue();
            break;
        case FramePhase::LateUpdate:
            RunLateUpdate();
            break;
        case FramePhase::Reclaim:
            // Systems run first here, while the destroyed objects still exist in memory.
            runSystems();
            ReclaimMemory();
            return;
        default:
            break;
    }
    runSystems();
}

void Scene::RunStart() {
    // Behaviours queued by a Start hook land in the other list and wait for the next Start phase,
    // so this loop cannot grow.
    _startBatch.swap(_startQueue);
    for (Behaviour* b : _startBatch) {
        b->_startQueued = false;
        // One disabled while waiting is dropped, and its cleared _startQueued flag leaves it free
        // to be queued again.
        if (b->_destroyed || !b->_activeAndEnabled || b->_started) continue;
        b->_started = true;
        SyncSlot(*b);
        Guarded(b, "Start", [b] { b->Start(); });
    }
    _startBatch.clear();
}

void Scene::RunUpdate() {
    // Indexed, not iterated: an update may attach behaviours and grow the array.
    size_t count = _slots.size();
    for (size_t i = 0; i < count; ++i) {
        // A nulled slot has no hook bits, so Target() is not null past this test. Slots are only
        // nulled during a frame, not erased, which keeps the indices valid.
        if (!(_slots[i].Hooks() & Behaviour::kHasUpdate)) continue;
        Behaviour* b = _slots[i].Target();
        Guarded(b, "Update", [b] { b->Update(); });
    }
}

void Scene::RunLateUpdate() {
    size_t count = _slots.size();
    for (size_t i = 0; i < count; ++i) {
        if (!(_slots[i].Hooks() & Behaviour::kHasLateUpdate)) continue;
        Behaviour* b = _slots[i].Target();
        Guarded(b, "LateUpdate", [b] { b->LateUpdate(); });
    }
}

// The order matters: everything that still points at dead behaviours is cleaned while they can be
// read, and the dead lists are freed last.
void Scene::ReclaimMemory() {
    _scheduler.Reclaim();

    std::erase_if(_startQueue, [](Behaviour* b) { return b->_destroyed; });

    for (ObjectId id : _objectsToCompact)
        if (auto* object = static_cast<SceneObject*>(Entity::Resolve(id)))
            std::erase(object->_behaviours, nullptr);
    _objectsToCompact.clear();

    if (_nullBehaviours > 0) {
        std::erase_if(_slots, [](const FrameSlot& slot) { return slot.Target() == nullptr; });
        // Erasing keeps creation order, and so update order, but shifts positions: in [A, null, C]
        // C moves from 2 to 1 and its _listIndex must follow.
        for (size_t i = 0; i < _slots.size(); ++i)
            _slots[i].Target()->_listIndex = i;
        _nullBehaviours = 0;
    }

    _deadBehaviours.clear();
    _deadObjects.clear();
}

}  // namespace stage
