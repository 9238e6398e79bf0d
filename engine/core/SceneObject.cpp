/*
 * Keeps an object's active state in step with its ancestors and runs behaviour hooks when that
 * state flips. SetActive, and Transform::SetParent after a move, go through ParentActivityChanged,
 * which compares the wanted state with the current one and calls Activate or Deactivate. Both set
 * the flags of the affected subtree before running hooks, so a hook sees the new state below it.
 * Attach gives a behaviour its owner and registers it with the scene before waking it.
 */
#include "engine/core/SceneObject.h"

#include "engine/core/Scene.h"

namespace stage {

// The object starts with _activeInHierarchy false, so behaviours attached before its first
// activation wait for Activate to wake them.
SceneObject::SceneObject(Scene& scene, std::string name)
    : _scene(scene), _name(std::move(name)), _transform(*this) {}

SceneObject::~SceneObject() = default;

std::string SceneObject::Path() const {
    std::string path = _name;
    // Names are prepended while climbing: Button_Start becomes Panel/Button_Start, then
    // Canvas/Panel/Button_Start.
    for (const Transform* t = _transform._parent; t; t = t->_parent)
        path = t->_owner._name + "/" + path;
    return path;
}

SceneObject* SceneObject::Parent() const {
    return _transform._parent ? &_transform._parent->_owner : nullptr;
}

void SceneObject::SetActive(bool active) {
    STAGE_ASSERT(IsAlive(), "SetActive(", active, ") on destroyed object '", _name, "'");
    if (_activeSelf == active) return;
    _activeSelf = active;
    _scene.MarkVisualChange();
    ParentActivityChanged();
}

void SceneObject::ParentActivityChanged() {
    SceneObject* parent = Parent();
    // Under an inactive parent the result is false whatever _activeSelf says, so SetActive(true)
    // there stores the flag and runs no hooks until the parent turns on.
    bool active = _activeSelf && !_destroying && (parent ? parent->_activeInHierarchy : true);
    if (active == _activeInHierarchy) return;
    if (active)
        Activate();
    else
        Deactivate();
}

void SceneObject::CollectSubtree(SceneObject& root, std::vector<SceneObject*>& out) {
    out.push_back(&root);
    // Starts at the slot root was just put in, so with three entries already in the list, i starts
    // at 3. The list grows while it is walked, which puts parents before their descendants.
    for (size_t i = out.size() - 1; i < out.size(); ++i)
        for (Transform* child : out[i]->_transform._children)
            out.push_back(&child->_owner);
}

void SceneObject::Activate() {
    // Flags first, for the whole subtree, so that a hook sees its children already active, as
    // their own hooks will run right after. Then hooks, parents first. A hook may deactivate,
    // re-parent or destroy anything, so every step re-reads the live state.
    std::vector<SceneObject*> turningOn{this};
    for (size_t i = 0; i < turningOn.size(); ++i) {
        SceneObject* object = turningOn[i];
        object->_activeInHierarchy = true;
        for (Transform* child : object->_transform._children)
            if (child->_owner._activeSelf && !child->_owner._destroying)
                turningOn.push_back(&child->_owner);
    }
    for (SceneObject* object : turningOn) {
        // Indexed, with the size re-read, because a hook may attach behaviours and reallocate the
        // vector.
        for (size_t i = 0; i < object->_behaviours.size(); ++i) {
            if (!object->IsAlive() || !object->_activeInHierarchy) break;
            Behaviour* behaviour = object->_behaviours[i].get();
            if (!behaviour || behaviour->_destroyed) continue;
            behaviour->EnsureAwake();
            if (!object->_activeInHierarchy) break;
            behaviour->RefreshActive();
        }
    }
}

void SceneObject::Deactivate() {
    std::vector<SceneObject*> turningOff{this};
    for (size_t i = 0; i < turningOff.size(); ++i) {
        SceneObject* object = turningOff[i];
        object->_activeInHierarchy = false;
        for (Transform* child : object->_transform._children)
            if (child->_owner._activeInHierarchy) turningOff.push_back(&child->_owner);
    }
    for (SceneObject* object : turningOff) {
        for (size_t i = 0; i < object->_behaviours.size(); ++i) {
            if (object->_activeInHierarchy) break;  // a hook turned it back on
            Behaviour* behaviour = object->_behaviours[i].get();
            if (!behaviour) continue;
            behaviour->StopAllRoutines();
            behaviour->RefreshActive();
        }
    }
}

Behaviour& SceneObject::Attach(std::unique_ptr<Behaviour> behaviour) {
    STAGE_ASSERT(behaviour, "Attach on '", _name, "' was given no behaviour");
    STAGE_ASSERT(IsAlive() && !_destroying, "Attach of ", behaviour->Type()->Name,
                 " to destroyed object '", _name, "'");
    STAGE_ASSERT(!behaviour->_object, "Attach of a ", behaviour->Type()->Name,
                 " that already belongs to '", behaviour->_object->_name, "'");
    // The move below transfers ownership without relocating the behaviour, so this reference stays
    // valid.
    Behaviour& result = *behaviour;
    result._object = this;
    _behaviours.push_back(std::move(behaviour));
    _scene.Register(result);
    _scene.MarkVisualChange();
    if (_activeInHierarchy) {
        result.EnsureAwake();
        // Awake may have deactivated this object, so the flag is read again before enabling.
        if (_activeInHierarchy) result.RefreshActive();
    }
    return result;
}

Behaviour* SceneObject::Get(TypeId type) const {
    // The first match in attachment order wins; IsA follows the base chain, so a base type finds a
    // derived behaviour.
    for (const auto& b : _behaviours)
        if (b && !b->_destroyed && b->Type()->IsA(type)) return b.get();
    return nullptr;
}

std::vector<Behaviour*> SceneObject::Behaviours() const {
    std::vector<Behaviour*> out;
    Behaviours(out);
    return out;
}

void SceneObject::Behaviours(std::vector<Behaviour*>& out) const {
    out.clear();
    for (const auto& b : _behaviours)
        if (b && !b->_destroyed) out.push_back(b.get());
}

}  // namespace stage
