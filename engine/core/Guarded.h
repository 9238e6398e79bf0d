#pragma once

#include <exception>
#include <string_view>
#include <utility>

namespace stage {

class Entity;

// Logs an exception that game code let escape into the engine: as an exception (LogKind),
// naming what was called and for whom, "Update of Mover on 'World/Player' threw: ...". `who` is
// the behaviour or scene object the call was made for, or null when there is none. For a caller
// that holds the exception already (a routine's promise keeps what escaped its body); everyone
// else goes through Guarded.
[[gnu::cold]] void ReportGameCodeException(const Entity* who, std::string_view what,
                                           std::exception_ptr error) noexcept;

// The one boundary between the engine and game code. Every call the engine makes into code it
// does not own (the lifecycle hooks, trigger contacts, routines, tweens, UI reactions, and the
// timeline clips and physics callbacks still to come) runs through here, so one place knows how
// game code fails: the exception is logged by ReportGameCodeException and the engine goes on
// with its next call. One faulty behaviour never ends a player's session.
//
// `what` names the call ("Update", "OnTriggerEnter2D", "a tween's completion action"). Nothing
// is allocated and nothing runs beyond the call unless it throws. Returns whether the call
// returned normally.
template <typename Call>
bool Guarded(const Entity* who, std::string_view what, Call&& call) noexcept {
    try {
        std::forward<Call>(call)();
        return true;
    } catch (...) {
        ReportGameCodeException(who, what, std::current_exception());
        return false;
    }
}

}  // namespace stage
