/*
 * Copies a live object tree in two passes. CopyTree makes the objects and behaviours depth first,
 * copies their fields and notes each original id with its copy in a CopyMap. RemapFields then
 * turns the references that lead into the original tree towards the copies. The root of the copy
 * stays inactive through both passes.
 */
#include "engine/data/CloneObject.h"

#include <unordered_map>

#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/data/Record.h"

namespace stage {

namespace {

class CopyMap : public RefRemap {
public:
    // Null means that the id lies outside the copied tree, which leaves the reference as it is.
    Entity* Find(ObjectId id) const override {
        auto found = Copies.find(id);
        return found == Copies.end() ? nullptr : found->second;
    }
    std::unordered_map<ObjectId, Entity*> Copies;
};

struct CopiedBehaviour {
    const ClassInfo* Type;
    void* Self;
};

void CopyTree(SceneObject& original, SceneObject& copy, CopyMap& map,
              std::vector<CopiedBehaviour>& copied) {
    map.Copies[original.Id()] = &copy;
    const Transform& from = original.GetTransform();
    Transform& to = copy.GetTransform();
    to.SetLocalPosition(from.LocalPosition());
    to.SetLocalRotation(from.LocalRotation());
    to.SetLocalScale(from.LocalScale());

    for (Behaviour* behaviour : original.Behaviours()) {
        const ClassInfo* type = Records::Find(std::type_index(typeid(*behaviour)));
        if (!type || !type->CreateBehaviour) {
            Log::Error(Str("CloneObject of '", original.Name(), "' leaves out its ",
                           behaviour->Type()->Name,
                           ": the class is not registered (declare STAGE_RECORD in it)"));
            continue;
        }
        MadeBehaviour made = type->CreateBehaviour();
        made.Value->SetEnabled(behaviour->Enabled());
        // The cast to void gives the address of the complete object, which fits the class found by
        // typeid; the Behaviour base may lie elsewhere inside it.
        type->CopyFields(dynamic_cast<const void*>(behaviour), made.Self);
        map.Copies[behaviour->Id()] = made.Value.get();
        copied.push_back({type, made.Self});
        copy.Attach(std::move(made.Value));
    }
    for (Transform* child : from.Children()) {
        SceneObject& original = child->Object();
        SceneObject& childCopy = copy.GetScene().CreateObject(original.Name(), &copy);
        childCopy.SetActive(original.ActiveSelf());
        CopyTree(original, childCopy, map, copied);
    }
}

}  // namespace

SceneObject& CloneObject(SceneObject& original, SceneObject* parent) {
    STAGE_ASSERT(original.IsAlive(), "CloneObject of the destroyed object '", original.Name(), "'");
    // As for a template: the copy grows under an inactive root, so that no hook runs before its
    // references point into it.
    SceneObject& copy = original.GetScene().CreateObject(original.Name(), parent);
    copy.SetActive(false);
    CopyMap map;
    std::vector<CopiedBehaviour> copied;
    CopyTree(original, copy, map, copied);
    // Waits for the whole tree, because a field may refer to an object or behaviour that CopyTree
    // reaches later.
    for (const CopiedBehaviour& behaviour : copied)
        behaviour.Type->RemapFields(behaviour.Self, map);
    // Comes after the remapping; a copy of an inactive original stays inactive.
    copy.SetActive(original.ActiveSelf());
    return copy;
}

}  // namespace stage
