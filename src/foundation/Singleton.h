#pragma once

#include <memory>

#include "foundation/Attributes.h"

// A plain singleton reached through T::Instance(). T derives from Singleton<T> and has a
// parameterless constructor; marked with AutoCreateSingletonAttribute it creates itself on first
// access, otherwise somebody calls CreateInstance().
template <typename T>
class Singleton {
public:
    virtual ~Singleton() = default;

    static T* Instance() {
        if (!_instance && AutoCreate()) CreateInstance();
        return _instance.get();
    }

    static bool HasInstance() { return _instance != nullptr; }

    static T* CreateInstance() {
        if (_instance) return _instance.get();
        _instance = std::unique_ptr<T>(new T());
        // Initialize runs after the instance is stored, so it may use Instance() itself.
        static_cast<Singleton&>(*_instance).Initialize();
        return _instance.get();
    }

    static void DestroyInstance() {
        if (!_instance) return;
        static_cast<Singleton&>(*_instance).Uninitialize();
        _instance.reset();
    }

    static bool AutoCreate() {
        static const bool autoCreate = AutoCreateSingletonAttribute::Check<T>();
        return autoCreate;
    }

protected:
    Singleton() = default;
    virtual void Initialize() {}
    virtual void Uninitialize() {}

private:
    static inline std::unique_ptr<T> _instance;
};
