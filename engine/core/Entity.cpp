#include "engine/core/Entity.h"

#include <vector>

namespace stage {

namespace {

struct Slot {
    Entity* Target = nullptr;
    uint32_t Generation = 1;
};

// All scene objects and behaviours live on the main thread, so the table takes no lock.
struct HandleTable {
    std::vector<Slot> Slots{Slot{}};  // slot 0 is never handed out
    std::vector<uint32_t> Free;
};

HandleTable& Table() {
    static HandleTable table;
    return table;
}

}  // namespace

Entity::Entity() {
    HandleTable& table = Table();
    uint32_t index;
    if (!table.Free.empty()) {
        index = table.Free.back();
        table.Free.pop_back();
    } else {
        index = uint32_t(table.Slots.size());
        table.Slots.push_back({});
    }
    Slot& slot = table.Slots[index];
    slot.Target = this;
    _id = ObjectId{(uint64_t(slot.Generation) << 32) | index};
}

Entity::~Entity() {
    ReleaseId();
}

void Entity::ReleaseId() {
    if (_released) return;
    HandleTable& table = Table();
    Slot& slot = table.Slots[_id.Index()];
    slot.Target = nullptr;
    // Generation 0 would make a zero id possible; skip it on wrap-around.
    if (++slot.Generation == 0) slot.Generation = 1;
    table.Free.push_back(_id.Index());
    // The id itself is kept so that the object can still say who it was in messages.
    _released = true;
}

Entity* Entity::Resolve(ObjectId id) {
    HandleTable& table = Table();
    uint32_t index = id.Index();
    if (index == 0 || index >= table.Slots.size()) return nullptr;
    const Slot& slot = table.Slots[index];
    return slot.Generation == id.Generation() ? slot.Target : nullptr;
}

}  // namespace stage
