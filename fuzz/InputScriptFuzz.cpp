// Feeds arbitrary bytes to the input script parser, as a tester's hand-written script would reach
// it. Besides not crashing: every error names a line and says what is wrong (but the closing note
// that the check stopped after too many), the accepted lines keep their times in order (an
// `after` without a time is never out of order), and the accepted lines alone, written out
// again, parse to the same actions with no error (a rejected line leaves nothing behind that
// changes the lines after it).

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Log.h"
#include "engine/input/InputScript.h"

namespace {

bool SameAction(const stage::ScriptAction& a, const stage::ScriptAction& b) {
    if (a.Time != b.Time || a.Type != b.Type || a.Position.x != b.Position.x ||
        a.Position.y != b.Position.y || a.KeyValue != b.KeyValue || a.Seconds != b.Seconds ||
        a.Notches != b.Notches || a.PointerMoves != b.PointerMoves || a.Argument != b.Argument ||
        a.Text != b.Text || a.Conditions.size() != b.Conditions.size())
        return false;
    for (size_t i = 0; i < a.Conditions.size(); ++i)
        if (a.Conditions[i].Key != b.Conditions[i].Key ||
            a.Conditions[i].Value != b.Conditions[i].Value)
            return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    stage::Log::SetEcho(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<stage::InputScriptError> errors;
    stage::InputScript script = stage::InputScript::Parse(text, errors);
    // Only the note that the check stopped, last, belongs to no line.
    for (size_t i = 0; i < errors.size(); ++i) {
        const stage::InputScriptError& error = errors[i];
        const bool stopped = i + 1 == errors.size() && i == stage::InputScript::MaxErrors &&
                             error.Message.starts_with("stopped after ");
        if ((error.Line <= 0 && !stopped) || error.Message.empty() ||
            error.Describe("fuzz").empty())
            std::abort();
    }

    // Times never go back, except that the lines after an `after` count from its event; an
    // `after` written without a time takes the time of the line before it, exactly.
    double last = 0;
    for (const stage::ScriptAction& action : script.Actions()) {
        if (action.Line <= 0 || action.Time < last) std::abort();
        const bool after = action.Type == stage::ScriptAction::Kind::After;
        if (after && action.Text.starts_with("after") && action.Time != last) std::abort();
        last = after ? 0 : action.Time;
    }
    for (const stage::InputScriptError& error : errors)
        if (error.Text.starts_with("after") && error.Message.starts_with("the time ") &&
            error.Message.find(" is earlier than the line before it") != std::string::npos)
            std::abort();

    std::string accepted;
    for (const stage::ScriptAction& action : script.Actions())
        accepted.append(action.Text).append("\n");
    std::vector<stage::InputScriptError> again;
    stage::InputScript reparsed = stage::InputScript::Parse(accepted, again);
    if (!again.empty() || reparsed.Actions().size() != script.Actions().size()) std::abort();
    for (size_t i = 0; i < script.Actions().size(); ++i)
        if (!SameAction(script.Actions()[i], reparsed.Actions()[i])) std::abort();
    return 0;
}
