/*
 * Turns a caught exception into one log entry by rethrowing it to learn its type, naming the call
 * and, where known, the object's path.
 */
#include "engine/core/Guarded.h"

#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"

namespace stage {

namespace {

// " of Mover on 'World/Player'", " on 'World/Player'", or nothing.
std::string Subject(const Entity* who) {
    if (auto* behaviour = dynamic_cast<const Behaviour*>(who))
        return Str(" of ", behaviour->Type()->Name, " on '", behaviour->Object().Path(), "'");
    if (auto* object = dynamic_cast<const SceneObject*>(who))
        return Str(" on '", object->Path(), "'");
    // A null who ends here too, since dynamic_cast of a null pointer gives null.
    return {};
}

}  // namespace

void ReportGameCodeException(const Entity* who, std::string_view what,
                             std::exception_ptr error) noexcept {
    // Rethrowing a null exception_ptr is undefined behaviour, so it is filtered out first.
    if (!error) return;
    std::string message;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        message = Str(what, Subject(who), " threw: ", e.what());
    } catch (...) {
        message = Str(what, Subject(who), " threw an exception that is not a std::exception");
    }
    Log::Exception(message);
}

}  // namespace stage
