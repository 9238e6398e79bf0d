/*
 * Supplies the look-ups by name and the checks behind animation controller assets. The loader
 * registered at the end hands the controller it reads to AnimatorController::Validate, which goes
 * through parameters, transitions and states and passes the tracks of each clip on to
 * AnimTrack::Validate. Both append to one error list and carry on after a problem, so a single
 * pass can report several. The look-ups rest on those checks: they return the first match, which
 * is the only one once duplicate names are refused.
 */
#include "engine/anim/AnimatorController.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/data/Assets.h"
#include "engine/data/Config.h"
#include "engine/data/Json.h"
#include "engine/data/Lint.h"

STAGE_REGISTER(stage::AnimKey);
STAGE_REGISTER(stage::AnimTrack);
STAGE_REGISTER(stage::AnimClip);
STAGE_REGISTER(stage::AnimParameter);
STAGE_REGISTER(stage::AnimCondition);
STAGE_REGISTER(stage::AnimTransition);
STAGE_REGISTER(stage::AnimState);
STAGE_REGISTER(stage::AnimatorController);

namespace stage {

namespace {

// How many numbers a key of each property holds.
size_t ValueSize(AnimProperty property) {
    switch (property) {
        case AnimProperty::Position:
        case AnimProperty::Scale:
            return 3;
        case AnimProperty::Color:
            return 4;
        case AnimProperty::Alpha:
        case AnimProperty::Active:
            return 1;
    }
    // Reached only by a value outside the enum. A new property needs its own case above, or its
    // keys are held to one number.
    return 1;
}

// Any mode not named here counts as an Int comparison, so a new mode for Bool parameters must be
// added or Validate refuses it.
bool IsBoolMode(AnimConditionMode mode) {
    return mode == AnimConditionMode::If || mode == AnimConditionMode::IfNot;
}

}  // namespace

void AnimTrack::Validate(const std::string& file, const std::string& pointer,
                         std::vector<DataError>& errors) const {
    auto fail = [&](std::string at, std::string message) {
        errors.push_back({file, std::move(at), std::move(message)});
    };
    if (Keys.empty()) fail(pointer + "/Keys", "a track needs at least one key");
    for (size_t k = 0; k < Keys.size(); ++k) {
        const AnimKey& key = Keys[k];
        // Only key 0 may be empty. For Color, sizes 0 then 4 pass, while 4 then 0 fails at key 1
        // with "found 0".
        bool fromCurrent = k == 0 && key.Value.empty();
        if (!fromCurrent && key.Value.size() != ValueSize(Property))
            fail(Str(pointer, "/Keys/", k, "/Value"),
                 Str("a key of ", EnumInfoOf<AnimProperty>().Find(int64_t(Property))->Name,
                     " holds ", ValueSize(Property), " numbers",
                     k == 0 ? " (or none, for the value the property has when it starts)" : "",
                     ", found ", key.Value.size()));
        // Equal times are accepted: 0, 1, 1 passes, and 0, 2, 1 is reported at key 2.
        if (k > 0 && key.Time < Keys[k - 1].Time)
            fail(Str(pointer, "/Keys/", k, "/Time"), "keys must be in time order");
    }
}

// A positive Duration wins even over later keys: 1 with a last key at 2 gives 1. With Duration 0,
// tracks ending at 0.5 and 2 give 2. A clip without keys gives 0, so check before dividing by the
// result.
float AnimClip::Length() const {
    if (Duration > 0) return Duration;
    float last = 0;
    for (const AnimTrack& track : Tracks)
        for (const AnimKey& key : track.Keys)
            last = std::max(last, key.Time);
    return last;
}

int AnimatorController::FindState(std::string_view name) const {
    for (size_t i = 0; i < States.size(); ++i)
        if (States[i].Name == name) return int(i);
    return -1;
}

// The pointer leads into Parameters, so adding or removing parameters can leave it dangling. Null
// means no such name.
const AnimParameter* AnimatorController::FindParameter(std::string_view name) const {
    for (const AnimParameter& parameter : Parameters)
        if (parameter.Name == name) return &parameter;
    return nullptr;
}

// Gives -1 without states or when DefaultState names none of them. Validate reports both cases, so
// a controller that passed it gets a usable index.
int AnimatorController::DefaultStateIndex() const {
    if (States.empty()) return -1;
    if (DefaultState.empty()) return 0;
    return FindState(DefaultState);
}

void AnimatorController::Validate(const std::string& file, std::vector<DataError>& errors) const {
    auto fail = [&](std::string pointer, std::string message) {
        errors.push_back({file, std::move(pointer), std::move(message)});
    };

    if (States.empty()) fail("/States", "a controller needs at least one state");
    if (!DefaultState.empty() && FindState(DefaultState) < 0)
        fail("/DefaultState", Str("no state is named '", DefaultState, "'"));
    // Each name is compared with the earlier ones, so the error lands on the later declaration.
    // Three equal names give three errors: one at index 1, two at index 2.
    for (size_t i = 0; i < Parameters.size(); ++i)
        for (size_t j = 0; j < i; ++j)
            if (Parameters[i].Name == Parameters[j].Name)
                fail(Str("/Parameters/", i, "/Name"),
                     Str("the parameter '", Parameters[i].Name, "' is declared twice"));

    // Serves both the any-state list and each state's own; `at` is the list's place in the file,
    // such as "/States/2/Transitions".
    auto checkTransitions = [&](const std::vector<AnimTransition>& transitions,
                                const std::string& at) {
        for (size_t t = 0; t < transitions.size(); ++t) {
            const AnimTransition& transition = transitions[t];
            std::string here = Str(at, "/", t);
            if (FindState(transition.To) < 0)
                fail(here + "/To", Str("no state is named '", transition.To, "'"));
            // An empty condition list holds trivially, so without an exit time nothing would delay
            // the transition.
            if (transition.Conditions.empty() && !transition.HasExitTime)
                fail(here, "a transition with no conditions needs HasExitTime");
            for (size_t c = 0; c < transition.Conditions.size(); ++c) {
                const AnimCondition& condition = transition.Conditions[c];
                std::string where = Str(here, "/Conditions/", c);
                const AnimParameter* parameter = FindParameter(condition.Parameter);
                if (!parameter) {
                    fail(where + "/Parameter",
                         Str("no parameter is named '", condition.Parameter, "'"));
                    // The mode check below reads the parameter's type, so it is skipped here; the
                    // remaining conditions are still checked.
                    continue;
                }
                bool boolParameter = parameter->Type == AnimParameterType::Bool;
                // Both sides must agree: a Bool tested with Greater fails (true against false),
                // and so does an Int tested with If.
                if (boolParameter != IsBoolMode(condition.Mode))
                    fail(where + "/Mode",
                         Str("the parameter '", condition.Parameter, "' is ",
                             boolParameter ? "a Bool: use If or IfNot"
                                           : "an Int: use Equals, NotEqual, Greater or Less"));
            }
        }
    };
    checkTransitions(AnyStateTransitions, "/AnyStateTransitions");

    for (size_t s = 0; s < States.size(); ++s) {
        const AnimState& state = States[s];
        std::string at = Str("/States/", s);
        for (size_t other = 0; other < s; ++other)
            if (States[other].Name == state.Name)
                fail(at + "/Name", Str("the state '", state.Name, "' is declared twice"));
        checkTransitions(state.Transitions, at + "/Transitions");
        for (size_t t = 0; t < state.Clip.Tracks.size(); ++t)
            state.Clip.Tracks[t].Validate(file, Str(at, "/Clip/Tracks/", t), errors);
    }
}

bool AnimatorController::RegisterLoader() {
    // A half-checked controller is never used: the file loads as none.
    Assets::Register<AnimatorController>("controller", {".json"}, [](const AssetFile& asset) {
        // The cast is valid only because the record passed along describes AnimatorController; the
        // two types must change together, as must the cast in the callback.
        return std::static_pointer_cast<AnimatorController>(LoadConfigFile(
            Records::Of<AnimatorController>(), asset,
            [](const void* object, const std::string& file, std::vector<DataError>& errors) {
                static_cast<const AnimatorController*>(object)->Validate(file, errors);
            }));
    });
    return true;
}

namespace {

// Initialising this constant is what runs the registration, which is why RegisterLoader returns a
// bool.
const bool kLoaderRegistered = AnimatorController::RegisterLoader();

// Lint finds in a controller file what the loader would refuse.
const bool kLintCheckRegistered = (Lint::AddValidateCheck<AnimatorController>(), true);

}  // namespace

}  // namespace stage
