#pragma once

#include <cstdint>
#include <functional>

namespace stage {

// The identity of a scene object or behaviour: a slot index and a generation, never 0, never
// reused while its object lives. Ids survive their objects, so a stale id simply resolves to none.
struct ObjectId {
    uint64_t Value = 0;

    constexpr uint32_t Index() const { return uint32_t(Value & 0xffffffffu); }
    constexpr uint32_t Generation() const { return uint32_t(Value >> 32); }
    constexpr explicit operator bool() const { return Value != 0; }
    constexpr bool operator==(const ObjectId&) const = default;
    constexpr auto operator<=>(const ObjectId&) const = default;
};

// Base of everything a Ref can point at. Registering in the handle table happens in the
// constructor; Release() makes every Ref read absent while the memory may still be alive
// (destroy is immediate, reclamation waits for the frame's safe point).
class Entity {
public:
    Entity();
    virtual ~Entity();
    Entity(const Entity&) = delete;
    Entity& operator=(const Entity&) = delete;

    ObjectId Id() const { return _id; }
    // False from the moment the object is destroyed, even before its memory is reclaimed.
    bool IsAlive() const { return !_released; }

    // Resolves an id to its live object, or null once that object has been destroyed.
    static Entity* Resolve(ObjectId id);

protected:
    void ReleaseId();

private:
    ObjectId _id;
    bool _released = false;
};

}  // namespace stage

template <>
struct std::hash<stage::ObjectId> {
    size_t operator()(stage::ObjectId id) const noexcept { return std::hash<uint64_t>()(id.Value); }
};
