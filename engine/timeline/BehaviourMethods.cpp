/*
 * Keeps a flat table of type, name and function, filled by registrations and scanned in order by
 * each lookup. Lookups by type climb the Base links from the given type, so inherited methods are
 * found too. Nothing locks the table.
 */
#include "engine/timeline/BehaviourMethods.h"

#include "engine/core/Log.h"

namespace stage {

namespace {

struct Entry {
    TypeId Type;
    std::string Name;
    BehaviourMethods::Call Call;
};

// Filled by registrations at start-up, from any translation unit; never destroyed, as a method
// may be looked up from another static's destructor.
std::vector<Entry>& Table() {
    static std::vector<Entry>& table = *new std::vector<Entry>;
    return table;
}

}  // namespace

bool BehaviourMethods::Register(TypeId type, std::string_view name, Call call) {
    STAGE_ASSERT(type && call, "BehaviourMethods::Register needs a type and a method");
    for (const Entry& entry : Table())
        STAGE_ASSERT(!(entry.Type == type && entry.Name == name), "the method ", type->Name,
                     "::", name, " is registered twice (STAGE_METHOD belongs in one .cpp)");
    Table().push_back({type, std::string(name), call});
    return true;
}

BehaviourMethods::Call BehaviourMethods::Find(TypeId type, std::string_view name) {
    // Types outside, entries inside: the nearest class wins whatever the order of registration, so
    // a derived class may register a name its base also has.
    for (TypeId at = type; at; at = at->Base)
        for (const Entry& entry : Table())
            if (entry.Type == at && entry.Name == name) return entry.Call;
    return nullptr;
}

std::vector<std::string_view> BehaviourMethods::Names(TypeId type) {
    // The views point into the table's strings, so use them before a further Register can move the
    // entries.
    std::vector<std::string_view> names;
    for (TypeId at = type; at; at = at->Base)
        for (const Entry& entry : Table())
            if (entry.Type == at) names.push_back(entry.Name);
    return names;
}

bool BehaviourMethods::AnyNamed(std::string_view name) {
    for (const Entry& entry : Table())
        if (entry.Name == name) return true;
    return false;
}

}  // namespace stage
