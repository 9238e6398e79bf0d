/*
 * Runs what authored data lists under a timeline signal's name. A receiver belongs to its scene's
 * TimelineSystem while enabled; Receive finds the signal's list and runs the reactions one by one,
 * and a CallMethodReaction looks its method up by name at each run. A lint check reports bad
 * method names before anything plays.
 */
#include "engine/timeline/SignalReceiver.h"

#include "engine/core/Guarded.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/data/DataError.h"
#include "engine/data/Lint.h"
#include "engine/timeline/BehaviourMethods.h"
#include "engine/timeline/TimelinePlayer.h"

STAGE_REGISTER(stage::CallMethodReaction);
STAGE_REGISTER(stage::SignalReceiver);

namespace stage {

void CallMethodReaction::Run() {
    Behaviour* target = Target.get();
    if (!target) return;
    BehaviourMethods::Call call = BehaviourMethods::Find(target->Type(), Method);
    if (!call) {
        // Nothing clears the flag, so a signal that arrives repeatedly logs the error once for
        // this reaction.
        if (_reported) return;
        _reported = true;
        std::vector<std::string_view> names = BehaviourMethods::Names(target->Type());
        Log::Error(Str("CallMethodReaction: ", target->Type()->Name, " on '",
                       target->Object().Path(), "' has no method '", Method,
                       "' that authored data may call",
                       names.empty() ? std::string(" (it registers none with STAGE_METHOD)")
                                     : Str("; it has ", ListNames(Method, names))));
        return;
    }
    call(*target);
}

void SignalReceiver::Add(const std::string& signal, std::shared_ptr<ISignalReaction> reaction) {
    Reactions[signal].push_back(std::move(reaction));
}

bool SignalReceiver::Receive(const std::string& signal) {
    auto found = Reactions.find(signal);
    if (found == Reactions.end() || found->second.empty()) return false;
    // Becomes null if a reaction destroys this receiver; it is tested before a member is touched
    // again.
    Ref<SignalReceiver> self(this);
    const std::vector<std::shared_ptr<ISignalReaction>>* list = &found->second;
    size_t count = list->size();
    for (size_t i = 0; i < count; ++i) {
        // Held while it runs: the reaction may clear the list that owns it.
        std::shared_ptr<ISignalReaction> reaction = (*list)[i];
        if (reaction) Guarded(this, "a reaction to a timeline signal", [&] { reaction->Run(); });
        if (!self) break;
        // Looked up anew, as the reaction may have erased the entry; the address is compared
        // before the list is read. With three reactions, if the first adds a fourth, the size is 4
        // against a count of 3 and the rest do not run.
        auto again = Reactions.find(signal);
        if (again == Reactions.end() || &again->second != list || list->size() != count) break;
    }
    // True once a list was found, even if the run broke off early or its entries are null.
    return true;
}

void SignalReceiver::OnEnable() {
    TimelineSystem::Of(GetScene()).AddReceiver(*this);
}

void SignalReceiver::OnDisable() {
    if (TimelineSystem* system = GetScene().GetSystem<TimelineSystem>())
        system->RemoveReceiver(*this);
}

namespace {

// Lint sees no objects, only what a reaction names: a method no class registers is a typo.
const bool kReceiverLintRegistered = [] {
    // The name is checked against all classes, so one registered only for an unrelated class
    // passes here and is reported when the reaction runs.
    Lint::AddRecordCheck<CallMethodReaction>(
        [](const CallMethodReaction& reaction, LintReport& report) {
            if (reaction.Method.empty())
                report.Error("Method", "a CallMethodReaction names the method it calls");
            else if (!BehaviourMethods::AnyNamed(reaction.Method))
                report.Error("Method", Str("no behaviour registers a method named '",
                                           reaction.Method, "' (STAGE_METHOD)"));
        });
    return true;
}();

}  // namespace

}  // namespace stage
