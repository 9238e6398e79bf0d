/*
 * Joins the names of the unset references into one string and logs it once, with the behaviour's
 * type name and object path.
 */
#include "effects/MissingReferences.h"

#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"

void ReportMissingReferences(const stage::Behaviour& behaviour,
                             std::initializer_list<AuthoredReference> references) {
    std::string missing;
    for (const auto& [name, set] : references) {
        if (set) continue;
        // The separator goes before every name but the first: A and C unset give "A, C".
        if (!missing.empty()) missing += ", ";
        missing += name;
    }
    if (missing.empty()) return;
    stage::Log::Error(stage::Str(behaviour.Type()->Name, " on '", behaviour.Object().Path(),
                                 "' has no ", missing,
                                 ": it goes on without them, and what needs them does nothing"));
}
