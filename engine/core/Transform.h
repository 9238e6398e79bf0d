#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace stage {

class SceneObject;

// Whether re-parenting keeps the object where it is on screen or keeps its local values.
enum class Placement { KeepWorld, KeepLocal };

// Position, rotation and scale of a scene object relative to its parent, and its place among
// its siblings (a later sibling draws on top).
class Transform {
public:
    explicit Transform(SceneObject& owner) : _owner(owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    SceneObject& Object() const { return _owner; }
    Transform* Parent() const { return _parent; }
    std::span<Transform* const> Children() const { return _children; }
    size_t ChildCount() const { return _children.size(); }
    Transform* Child(size_t index) const {
        return index < _children.size() ? _children[index] : nullptr;
    }
    // Finds a descendant by a path of names relative to this transform ("Body/Name_Left").
    Transform* Find(std::string_view path) const;
    Transform* Root();
    bool IsChildOf(const Transform& ancestor) const;

    // Moves this transform under `parent` (null: the scene root), appended as the last child.
    void SetParent(Transform* parent, Placement placement = Placement::KeepWorld);
    size_t SiblingIndex() const;
    void SetSiblingIndex(size_t index);
    void SetAsLastSibling();
    void SetAsFirstSibling() { SetSiblingIndex(0); }

    Vec3 LocalPosition() const { return _localPosition; }
    Quat LocalRotation() const { return _localRotation; }
    Vec3 LocalScale() const { return _localScale; }
    Vec3 LocalEulerAngles() const { return _localRotation.EulerAngles(); }
    void SetLocalPosition(Vec3 position);
    void SetLocalRotation(Quat rotation);
    void SetLocalEulerAngles(Vec3 degrees) { SetLocalRotation(Quat::Euler(degrees)); }
    void SetLocalScale(Vec3 scale);

    Vec3 Position() const;
    Quat Rotation() const;
    Vec3 EulerAngles() const { return Rotation().EulerAngles(); }
    // The product of the scales up the chain; exact as long as no rotated parent is scaled
    // unevenly, which is all a 2D game does.
    Vec3 LossyScale() const;
    void SetPosition(Vec3 position);
    void SetRotation(Quat rotation);
    void SetEulerAngles(Vec3 degrees) { SetRotation(Quat::Euler(degrees)); }

    Vec3 TransformPoint(Vec3 local) const;
    Vec3 InverseTransformPoint(Vec3 world) const;

private:
    friend class SceneObject;
    friend class Scene;

    void Changed();
    void Detach();

    SceneObject& _owner;
    Transform* _parent = nullptr;
    std::vector<Transform*> _children;
    Vec3 _localPosition;
    Quat _localRotation;
    Vec3 _localScale{1, 1, 1};
};

}  // namespace stage
