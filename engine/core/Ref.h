#pragma once

#include <type_traits>

#include "engine/core/Entity.h"

namespace stage {

// A weak reference to a scene object or behaviour that reads as absent once its target is
// destroyed. Keep a Ref, never a raw pointer, for anything that outlives one call.
template <typename T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) : _id(IdOf(target)) {}
    Ref(T& target) : _id(IdOf(&target)) {}
    template <typename U>
    requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& other) : Ref(other.get()) {}

    T* get() const {
        Entity* target = Entity::Resolve(_id);
        if (!target) return nullptr;
        // An interface that is not itself an Entity (a game interface a behaviour implements)
        // is reached through a cross-cast.
        if constexpr (std::is_base_of_v<Entity, T>)
            return static_cast<T*>(target);
        else
            return dynamic_cast<T*>(target);
    }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }

    ObjectId Id() const { return _id; }
    void Reset() { _id = {}; }

    // Two refs are equal when they were made from the same object, alive or not.
    friend bool operator==(const Ref& a, const Ref& b) { return a._id == b._id; }
    friend bool operator==(const Ref& a, std::nullptr_t) { return !a; }

private:
    static ObjectId IdOf(T* target) {
        if (!target) return {};
        if constexpr (std::is_base_of_v<Entity, T>) {
            return target->Id();
        } else {
            auto* object = dynamic_cast<Entity*>(target);
            return object ? object->Id() : ObjectId{};
        }
    }

    ObjectId _id;
};

// A checked downcast: absent when the target is gone or not a U.
template <typename U, typename T>
Ref<U> RefCast(const Ref<T>& ref) {
    return Ref<U>(dynamic_cast<U*>(ref.get()));
}

}  // namespace stage

template <typename T>
struct std::hash<stage::Ref<T>> {
    size_t operator()(const stage::Ref<T>& ref) const noexcept {
        return std::hash<stage::ObjectId>()(ref.Id());
    }
};
