#pragma once

#include <memory>
#include <string_view>
#include <type_traits>

#include "engine/core/Behaviour.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/data/Config.h"
#include "engine/data/Record.h"

// The scene helpers that all object creation and removal in the game goes through.
class GameHelper {
public:
    // Loads the asset at `path` as a T and returns an instantiated copy, or none (reporting
    // nothing) when the path names no such asset.
    //   Alloc<stage::SceneObject>(path): a new tree from the object template, at the scene root
    //     of Scene::Current(), with its authored active flags; the creation hooks of its active
    //     behaviours have run when the call returns. A borrowed pointer: keep a Ref.
    //   Alloc<SomeBehaviour>(path): the same tree, returned as the T on its root; a template
    //     whose root carries no T is an authoring error: it is reported and nothing stays.
    //   Alloc<SomeRecord>(path): an independent copy of the config asset.
    template <typename T>
    static auto Alloc(std::string_view path) {
        if constexpr (std::is_same_v<T, stage::SceneObject>) {
            return AllocObject(path);
        } else if constexpr (std::is_base_of_v<stage::Behaviour, T>) {
            stage::SceneObject* root = AllocObject(path);
            if (!root) return static_cast<T*>(nullptr);
            if (T* found = root->Get<T>()) return found;
            ReportMissingRoot(path, stage::TypeOf<T>()->Name, *root);
            return static_cast<T*>(nullptr);
        } else {
            static_assert(stage::IsRecord<T>,
                          "GameHelper::Alloc<T>: T is a scene object, a behaviour or a record");
            if (!NamesConfig(path)) return std::shared_ptr<T>();
            return stage::ConfigAssets::Instantiate<T>(path);
        }
    }

    // Destroys at once, within the call: children, behaviours and the routines they started end
    // with it, and every Ref to them reads absent. None does nothing.
    static void Recycle(stage::SceneObject* object);
    static void Recycle(stage::Behaviour* behaviour);

    // Puts `trans` under `parent` (when given) keeping its local values, then resets it: local
    // position zero, world rotation identity, local scale one.
    static void RestTransform(stage::Transform& trans, stage::Transform* parent);

private:
    static stage::SceneObject* AllocObject(std::string_view path);
    static bool NamesConfig(std::string_view path);
    static void ReportMissingRoot(std::string_view path, std::string_view type,
                                  stage::SceneObject& root);
};
