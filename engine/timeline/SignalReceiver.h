#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/data/Record.h"

namespace stage {

// What a SignalReceiver does when a signal arrives. Each concrete class is a record named by
// "$type", as a button's authored reactions are; the engine's own is CallMethodReaction, and a
// game may add its own.
class ISignalReaction {
public:
    virtual ~ISignalReaction() = default;
    virtual void Run() = 0;
};

// Calls a public method of a behaviour, one registered by name with STAGE_METHOD
// (engine/timeline/BehaviourMethods.h):
//   {"$type": "CallMethodReaction", "Target": {"$ref": ".", "type": "TimeLineReceiver"},
//    "Method": "OnCallPause"}
// A target that is gone does nothing; a method its class does not register is an error, said
// once per reaction, naming the methods it has.
class CallMethodReaction : public ISignalReaction {
public:
    CallMethodReaction() = default;
    CallMethodReaction(Behaviour* target, std::string method)
        : Target(target), Method(std::move(method)) {}

    Ref<Behaviour> Target;
    std::string Method;

    void Run() override;

    STAGE_RECORD(CallMethodReaction, ISignalReaction) {
        STAGE_ABOUT("a signal reaction that calls a method of a behaviour by name");
        STAGE_FIELD(Target, "the behaviour whose method runs; gone: nothing happens");
        STAGE_FIELD(Method, "name of a method its class registers (STAGE_METHOD)");
    }

private:
    bool _reported = false;
};

// Receives the signals of the timeline tracks bound to its object and runs the reactions listed
// under each signal's name, in order, each through the engine's error boundary:
//   {"$type": "SignalReceiver", "Reactions": {"Pause": [{"$type": "CallMethodReaction", ...}]}}
// A signal with no reactions here is ignored. Only an enabled receiver on an active object
// receives.
class SignalReceiver : public Behaviour {
    STAGE_BEHAVIOUR(SignalReceiver, Behaviour)
public:
    std::map<std::string, std::vector<std::shared_ptr<ISignalReaction>>> Reactions;

    // Adds a reaction to `signal` after those it has.
    void Add(const std::string& signal, std::shared_ptr<ISignalReaction> reaction);
    // Runs the reactions to `signal`; false when it has none. A reaction may destroy the
    // receiver or change its reactions: the rest of that list is then dropped.
    bool Receive(const std::string& signal);

    STAGE_RECORD(SignalReceiver) {
        STAGE_ABOUT("runs reactions for the timeline signals sent to its object");
        STAGE_FIELD(Reactions, "signal name to the reactions run, in order, when it arrives");
    }

protected:
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace stage
