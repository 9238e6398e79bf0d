/*
 * Computes world values from local ones by recursing up the parent chain, and edits the child
 * lists that form the tree. World values are not stored, so a change to a parent shows in its
 * descendants at the next read. A transform without a parent sits in the scene's root list
 * instead; SetParent moves it between lists, then updates the owner's active state.
 */
#include "engine/core/Transform.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"

namespace stage {

namespace {

// A zero scale gives 0, so a flattened axis maps back to 0 rather than to infinity or NaN.
float SafeInverse(float v) {
    return v == 0 ? 0 : 1 / v;
}

}  // namespace

void Transform::Changed() {
    _owner.GetScene().MarkVisualChange();
}

// Consumes one name per pass: "Body/Name_Left" looks for Body, then for Name_Left below it. An
// empty path returns this transform. Among siblings of the same name the first is taken, and the
// others are not tried if the rest of the path fails.
Transform* Transform::Find(std::string_view path) const {
    const Transform* current = this;
    while (!path.empty() && current) {
        size_t slash = path.find('/');
        std::string_view name = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        const Transform* next = nullptr;
        for (Transform* child : current->_children) {
            if (child->_owner.Name() == name) {
                next = child;
                break;
            }
        }
        current = next;
    }
    return const_cast<Transform*>(current);
}

Transform* Transform::Root() {
    Transform* t = this;
    while (t->_parent)
        t = t->_parent;
    return t;
}

// A transform counts as its own child here, which is how SetParent also refuses to put one under
// itself.
bool Transform::IsChildOf(const Transform& ancestor) const {
    for (const Transform* t = this; t; t = t->_parent)
        if (t == &ancestor) return true;
    return false;
}

// Leaves the transform in neither a child list nor the root list, so the caller must place it
// again.
void Transform::Detach() {
    if (_parent) {
        std::erase(_parent->_children, this);
        _parent = nullptr;
    } else {
        _owner.GetScene().RemoveRoot(_owner);
    }
}

void Transform::SetParent(Transform* parent, Placement placement) {
    STAGE_ASSERT(!parent || !parent->IsChildOf(*this), "SetParent would put '", _owner.Name(),
                 "' under its own descendant '", parent->_owner.Name(), "'");
    STAGE_ASSERT(!parent || &parent->_owner.GetScene() == &_owner.GetScene(),
                 "SetParent across two scenes: '", _owner.Name(), "' and '", parent->_owner.Name(),
                 "'");
    STAGE_ASSERT(_owner.IsAlive(), "SetParent on destroyed object '", _owner.Name(), "'");
    if (parent == _parent) {
        SetAsLastSibling();
        return;
    }

    // World values run through _parent, so they are read before Detach changes it.
    Vec3 worldPosition = Position();
    Quat worldRotation = Rotation();
    Vec3 worldScale = LossyScale();

    Detach();
    _parent = parent;
    if (parent)
        parent->_children.push_back(this);
    else
        _owner.GetScene().AddRoot(_owner);

    if (placement == Placement::KeepWorld) {
        Vec3 parentScale = parent ? parent->LossyScale() : Vec3{1, 1, 1};
        _localPosition = parent ? parent->InverseTransformPoint(worldPosition) : worldPosition;
        _localRotation = parent ? parent->Rotation().Inverse() * worldRotation : worldRotation;
        // Undoes the new parent's scale: world 2 under a parent of 4 becomes local 0.5.
        _localScale = {worldScale.x * SafeInverse(parentScale.x),
                       worldScale.y * SafeInverse(parentScale.y),
                       worldScale.z * SafeInverse(parentScale.z)};
    }
    Changed();
    // Comes last because it reads the new parent's active flag and may run hooks, which then see
    // the finished move.
    _owner.ParentActivityChanged();
}

size_t Transform::SiblingIndex() const {
    if (!_parent) return _owner.GetScene().RootIndex(_owner);
    auto it = std::find(_parent->_children.begin(), _parent->_children.end(), this);
    return size_t(it - _parent->_children.begin());
}

void Transform::SetSiblingIndex(size_t index) {
    if (!_parent) {
        _owner.GetScene().SetRootIndex(_owner, index);
        Changed();
        return;
    }
    auto& siblings = _parent->_children;
    std::erase(siblings, this);
    // The index counts siblings without this one: of three, two remain after the erase, so index 5
    // becomes 2, the end.
    index = std::min(index, siblings.size());
    siblings.insert(siblings.begin() + ptrdiff_t(index), this);
    Changed();
}

void Transform::SetAsLastSibling() {
    SetSiblingIndex(size_t(-1));
}

void Transform::SetLocalPosition(Vec3 position) {
    _localPosition = position;
    Changed();
}

void Transform::SetLocalRotation(Quat rotation) {
    _localRotation = rotation;
    Changed();
}

void Transform::SetLocalScale(Vec3 scale) {
    _localScale = scale;
    Changed();
}

Vec3 Transform::Position() const {
    return _parent ? _parent->TransformPoint(_localPosition) : _localPosition;
}

Quat Transform::Rotation() const {
    return _parent ? _parent->Rotation() * _localRotation : _localRotation;
}

Vec3 Transform::LossyScale() const {
    return _parent ? Vec3::Scale(_parent->LossyScale(), _localScale) : _localScale;
}

void Transform::SetPosition(Vec3 position) {
    SetLocalPosition(_parent ? _parent->InverseTransformPoint(position) : position);
}

void Transform::SetRotation(Quat rotation) {
    SetLocalRotation(_parent ? _parent->Rotation().Inverse() * rotation : rotation);
}

Vec3 Transform::TransformPoint(Vec3 local) const {
    // Scale, then rotate, then translate: without rotation, local 3 with scale 2 and position 10
    // gives 16.
    Vec3 inParent = _localPosition + _localRotation.Rotate(Vec3::Scale(_localScale, local));
    return _parent ? _parent->TransformPoint(inParent) : inParent;
}

Vec3 Transform::InverseTransformPoint(Vec3 world) const {
    // Undoes TransformPoint in reverse, outermost ancestor first: 16 minus 10 is 6, times 1/2 is
    // 3.
    Vec3 inParent = _parent ? _parent->InverseTransformPoint(world) : world;
    Vec3 unrotated = _localRotation.Inverse().Rotate(inParent - _localPosition);
    return {unrotated.x * SafeInverse(_localScale.x), unrotated.y * SafeInverse(_localScale.y),
            unrotated.z * SafeInverse(_localScale.z)};
}

}  // namespace stage
