#pragma once

#include <string>

#include "engine/core/Ref.h"
#include "engine/core/Scene.h"
#include "foundation/Attributes.h"

// A behaviour singleton: the newest created behaviour of class T is T::Instance() while its
// scene object lives. T declares itself with STAGE_BEHAVIOUR(T, MonoSingleton<T>).
template <typename T>
class MonoSingleton : public stage::Behaviour {
public:
    static T* Instance() {
        if (!HasInstance() && AutoCreate()) CreateInstance();
        return _instance.get();
    }

    // A destroyed scene object counts as none.
    static bool HasInstance() { return bool(_instance); }

    static void CreateInstance() { CreateInstance<T>(); }

    // Creates an empty object named after U under the active object "Boot" (or at the scene
    // root when there is none) and attaches a U; its creation hook sets the instance.
    template <typename U>
    static void CreateInstance() {
        static_assert(std::is_base_of_v<T, U>, "CreateInstance<U>: U must derive from T");
        if (HasInstance()) return;
        stage::Scene* scene = stage::Scene::Current();
        STAGE_ASSERT(scene, "MonoSingleton::CreateInstance for ", stage::TypeOf<U>()->Name,
                     " with no scene alive");
        stage::SceneObject* boot = scene->Find("Boot");
        stage::SceneObject& object =
            scene->CreateObject(std::string(stage::TypeOf<U>()->Name), boot);
        object.AddBehaviour<U>();
    }

    static void DestroyInstance() {
        if (!HasInstance()) return;
        T* instance = _instance.get();
        instance->GetScene().Destroy(instance->Object());
    }

    static bool AutoCreate() {
        static const bool autoCreate = AutoCreateSingletonAttribute::Check<T>();
        return autoCreate;
    }

protected:
    void Awake() final {
        _instance = static_cast<T*>(this);
        Initialize();
    }

    void OnDestroy() final {
        if (_instance.get() != this) return;
        Uninitialize();
        _instance = nullptr;
    }

    virtual void Initialize() {}
    virtual void Uninitialize() {}

private:
    static inline stage::Ref<T> _instance;
};
