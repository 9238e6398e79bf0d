#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/BlockPool.h"
#include "engine/core/Entity.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/core/Type.h"

namespace stage {

class Scene;

// An entity of the scene graph: a name, an active flag, a transform and behaviours. The scene
// owns it; create one with Scene::CreateObject and remove it with Scene::Destroy.
class SceneObject : public Entity {
public:
    SceneObject(Scene& scene, std::string name);
    ~SceneObject() override;

    static void* operator new(std::size_t size) { return BlockPool::Allocate(size); }
    static void operator delete(void* block, std::size_t size) { BlockPool::Free(block, size); }

    const std::string& Name() const { return _name; }
    void SetName(std::string name) { _name = std::move(name); }
    // The names from the root down to this object, "Canvas/Panel/Button_Start": what Find takes
    // and what the log names.
    std::string Path() const;
    Scene& GetScene() const { return _scene; }
    Transform& GetTransform() { return _transform; }
    const Transform& GetTransform() const { return _transform; }
    SceneObject* Parent() const;

    bool ActiveSelf() const { return _activeSelf; }
    bool ActiveInHierarchy() const { return _activeInHierarchy; }
    // Runs the enabled (and, the first time, created) hooks of the behaviours below, parents
    // first, or the disabled hooks; a hook may change the hierarchy while this runs.
    void SetActive(bool active);

    // Attaches a new behaviour. On an active object its Awake and OnEnable run within the call.
    template <typename T, typename... Args>
    T& AddBehaviour(Args&&... args) {
        auto behaviour = std::make_unique<T>(std::forward<Args>(args)...);
        T& result = *behaviour;
        Attach(std::move(behaviour));
        return result;
    }
    // Attaches a behaviour built elsewhere (by a template loader, say).
    Behaviour& Attach(std::unique_ptr<Behaviour> behaviour);

    template <typename T>
    T* Get() const {
        for (const auto& b : _behaviours)
            if (b && !b->_destroyed)
                if (auto* typed = dynamic_cast<T*>(b.get())) return typed;
        return nullptr;
    }
    Behaviour* Get(TypeId type) const;
    bool Has(TypeId type) const { return Get(type) != nullptr; }
    template <typename T>
    T* GetInChildren(bool includeInactive = false) const;
    template <typename T>
    void GetAllInChildren(std::vector<T*>& out, bool includeInactive = false) const;
    template <typename T>
    T* GetInParent() const;

    // Live behaviours in attachment order.
    std::vector<Behaviour*> Behaviours() const;
    // The same into a caller's list (cleared first), which keeps its capacity from call to call.
    void Behaviours(std::vector<Behaviour*>& out) const;

private:
    friend class Scene;
    friend class Transform;
    friend class Behaviour;

    void ParentActivityChanged();
    void Activate();
    void Deactivate();
    static void CollectSubtree(SceneObject& root, std::vector<SceneObject*>& out);

    Scene& _scene;
    std::string _name;
    Transform _transform;
    std::vector<std::unique_ptr<Behaviour>> _behaviours;
    size_t _storageIndex = 0;
    bool _activeSelf = true;
    bool _activeInHierarchy = false;
    bool _destroying = false;
    bool _keepOnLoad = false;
};

template <typename T>
T* SceneObject::GetInChildren(bool includeInactive) const {
    if (!includeInactive && !_activeInHierarchy) return nullptr;
    if (T* own = Get<T>()) return own;
    for (Transform* child : _transform.Children())
        if (T* found = child->Object().GetInChildren<T>(includeInactive)) return found;
    return nullptr;
}

template <typename T>
void SceneObject::GetAllInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !_activeInHierarchy) return;
    for (const auto& b : _behaviours)
        if (b && !b->_destroyed)
            if (auto* typed = dynamic_cast<T*>(b.get())) out.push_back(typed);
    for (Transform* child : _transform.Children())
        child->Object().GetAllInChildren<T>(out, includeInactive);
}

template <typename T>
T* SceneObject::GetInParent() const {
    for (const Transform* t = &_transform; t; t = t->Parent())
        if (T* found = t->Object().Get<T>()) return found;
    return nullptr;
}

}  // namespace stage
