#include "engine/input/InputScript.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

#include "engine/core/Log.h"

namespace stage {

namespace {

constexpr std::string_view kSpaces = " \t";

std::string_view Trim(std::string_view text) {
    size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// Drops a trailing comment: a '#' at the start or after a space.
std::string_view StripComment(std::string_view line) {
    for (size_t i = 0; i < line.size(); ++i)
        if (line[i] == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t'))
            return line.substr(0, i);
    return line;
}

std::vector<std::string_view> Words(std::string_view text) {
    std::vector<std::string_view> words;
    size_t at = 0;
    while ((at = text.find_first_not_of(kSpaces, at)) != std::string_view::npos) {
        size_t end = text.find_first_of(kSpaces, at);
        if (end == std::string_view::npos) end = text.size();
        words.push_back(text.substr(at, end - at));
        at = end;
    }
    return words;
}

// The text after the first `count` words.
std::string_view RestAfterWords(std::string_view text, size_t count) {
    size_t at = 0;
    for (size_t i = 0; i < count; ++i) {
        at = text.find_first_not_of(kSpaces, at);
        if (at == std::string_view::npos) return {};
        at = text.find_first_of(kSpaces, at);
        if (at == std::string_view::npos) return {};
    }
    return Trim(text.substr(at));
}

std::optional<double> Number(std::string_view word) {
    double value = 0;
    const char* end = word.data() + word.size();
    auto [stop, error] = std::from_chars(word.data(), end, value);
    if (error != std::errc() || stop != end || !std::isfinite(value)) return std::nullopt;
    return value;
}

bool PlainFileName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (char c : name) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                     c == '_' || c == '-' || c == '.';
        if (!plain) return false;
    }
    return true;
}

struct Grammar {
    std::string_view Name;
    ScriptAction::Kind Type;
    const char* Usage;
};

constexpr Grammar kActions[] = {
    {"tap", ScriptAction::Kind::Tap, "tap X Y"},
    {"down", ScriptAction::Kind::Down, "down X Y"},
    {"move", ScriptAction::Kind::Move, "move X Y"},
    {"up", ScriptAction::Kind::Up, "up"},
    {"key", ScriptAction::Kind::Key, "key NAME"},
    {"hold", ScriptAction::Kind::Hold, "hold NAME SECONDS"},
    {"tap-object", ScriptAction::Kind::TapObject, "tap-object PATH"},
    {"shot", ScriptAction::Kind::Shot, "shot NAME"},
    {"quit", ScriptAction::Kind::Quit, "quit"},
    {"after", ScriptAction::Kind::After, "after EVENT [KEY=VALUE ...]"},
};

// The conditions of an `after` line: KEY=VALUE words, a value in double quotes may hold spaces.
// Returns an error message, or empty.
std::string ReadConditions(std::string_view text, std::vector<ScriptAction::Condition>& out) {
    size_t at = 0;
    while ((at = text.find_first_not_of(kSpaces, at)) != std::string_view::npos) {
        size_t equals = text.find('=', at);
        size_t space = text.find_first_of(kSpaces, at);
        if (equals == std::string_view::npos || equals > space || equals == at)
            return Str("expected KEY=VALUE, got '", text.substr(at, space - at), "'");
        ScriptAction::Condition condition;
        condition.Key = std::string(text.substr(at, equals - at));
        at = equals + 1;
        if (at < text.size() && text[at] == '"') {
            size_t close = text.find('"', at + 1);
            if (close == std::string_view::npos)
                return Str("the value of '", condition.Key, "' has no closing quote");
            condition.Value = std::string(text.substr(at + 1, close - at - 1));
            at = close + 1;
            if (at < text.size() && kSpaces.find(text[at]) == std::string_view::npos)
                return Str("expected a space after the quoted value of '", condition.Key, "'");
        } else {
            size_t end = text.find_first_of(kSpaces, at);
            if (end == std::string_view::npos) end = text.size();
            condition.Value = std::string(text.substr(at, end - at));
            at = end;
        }
        out.push_back(std::move(condition));
    }
    return {};
}

}  // namespace

std::string InputScriptError::Describe(std::string_view source) const {
    if (Line <= 0) return Str(source, ": ", Message);
    return Str(source, ":", Line, ": ", Message, ": ", Text);
}

InputScript InputScript::Parse(std::string_view text, std::vector<InputScriptError>& errors) {
    InputScript script;
    double lastTime = 0;
    bool fingerDown = false;
    int lineNumber = 0;

    std::istringstream lines{std::string(text)};
    std::string rawLine;
    while (std::getline(lines, rawLine)) {
        ++lineNumber;
        std::string_view written = Trim(rawLine);
        std::string_view line = Trim(StripComment(written));
        if (line.empty()) continue;
        auto fail = [&](std::string message) {
            errors.push_back({lineNumber, std::string(written), std::move(message)});
        };

        // TIME ACTION; an `after` line may leave its time out.
        std::vector<std::string_view> words = Words(line);
        std::string withTime;
        if (!words.empty() && words[0] == "after") {
            // Written so that it reads back exactly: a stream's six digits would make 1.0000005
            // read as 1, earlier than the line before, and 1234567.5 as 1234570.
            char time[32];
            const std::to_chars_result written = std::to_chars(time, time + sizeof time, lastTime);
            withTime = std::string(time, written.ptr).append(" ").append(line);
            line = withTime;
            words = Words(line);
        }
        if (words.size() < 2) {
            fail("expected TIME ACTION ARGS");
            continue;
        }
        std::optional<double> time = Number(words[0]);
        if (!time || *time < 0) {
            fail(Str("the time '", words[0], "' is not a number of seconds >= 0"));
            continue;
        }
        const Grammar* grammar = nullptr;
        for (const Grammar& g : kActions)
            if (g.Name == words[1]) grammar = &g;
        if (!grammar) {
            fail(Str("unknown action '", words[1],
                     "' (tap, down, move, up, key, hold, tap-object, shot, quit, after)"));
            continue;
        }

        ScriptAction action;
        action.Time = *time;
        action.Type = grammar->Type;
        action.Line = lineNumber;
        action.Text = std::string(written);
        auto arguments = std::span(words).subspan(2);
        auto wrongArguments = [&] { fail(Str("expected '", grammar->Usage, "'")); };

        using Kind = ScriptAction::Kind;
        bool ok = true;
        switch (grammar->Type) {
            case Kind::Tap:
            case Kind::Down:
            case Kind::Move: {
                if (arguments.size() != 2) {
                    wrongArguments();
                    ok = false;
                    break;
                }
                std::optional<double> x = Number(arguments[0]), y = Number(arguments[1]);
                if (!x || !y) {
                    fail(Str("the position '", arguments[0], " ", arguments[1],
                             "' is not two numbers"));
                    ok = false;
                    break;
                }
                action.Position = {float(*x), float(*y)};
                break;
            }
            case Kind::Up:
            case Kind::Quit:
                if (!arguments.empty()) {
                    wrongArguments();
                    ok = false;
                }
                break;
            case Kind::Key:
            case Kind::Hold: {
                size_t wanted = grammar->Type == Kind::Key ? 1 : 2;
                if (arguments.size() != wanted) {
                    wrongArguments();
                    ok = false;
                    break;
                }
                action.KeyValue = Key::FromName(arguments[0]);
                if (!action.KeyValue) {
                    fail(Str("there is no key named '", arguments[0], "'"));
                    ok = false;
                    break;
                }
                if (grammar->Type == Kind::Hold) {
                    std::optional<double> seconds = Number(arguments[1]);
                    if (!seconds || *seconds < 0) {
                        fail(Str("the hold time '", arguments[1],
                                 "' is not a number of seconds >= 0"));
                        ok = false;
                        break;
                    }
                    action.Seconds = *seconds;
                }
                break;
            }
            case Kind::TapObject:
                // The path is the rest of the line, so object names may hold spaces.
                action.Argument = std::string(RestAfterWords(line, 2));
                if (action.Argument.empty()) {
                    wrongArguments();
                    ok = false;
                }
                break;
            case Kind::Shot:
                if (arguments.size() != 1) {
                    wrongArguments();
                    ok = false;
                    break;
                }
                // The name becomes a file name in the shots folder: nothing that could leave it.
                if (!PlainFileName(arguments[0])) {
                    fail(Str("the shot name '", arguments[0],
                             "' is not a plain file name (letters, digits, _ - .)"));
                    ok = false;
                    break;
                }
                action.Argument = std::string(arguments[0]);
                break;
            case Kind::After: {
                if (arguments.empty()) {
                    wrongArguments();
                    ok = false;
                    break;
                }
                action.Argument = std::string(arguments[0]);
                std::string problem = ReadConditions(RestAfterWords(line, 3), action.Conditions);
                if (!problem.empty()) {
                    fail(problem);
                    ok = false;
                }
                break;
            }
        }
        if (!ok) continue;

        if (action.Time < lastTime) {
            fail(Str("the time ", action.Time, " is earlier than the line before it (", lastTime,
                     ")"));
            continue;
        }
        if ((action.Type == Kind::Move || action.Type == Kind::Up) && !fingerDown) {
            fail(Str("'", grammar->Name, "' with no finger down (use 'down X Y' first)"));
            continue;
        }
        if (action.Type == Kind::Down && fingerDown) {
            fail("'down' while the finger is already down (use 'up' first)");
            continue;
        }
        if (action.Type == Kind::Down) fingerDown = true;
        if (action.Type == Kind::Up) fingerDown = false;
        // The lines after an `after` count from its event.
        lastTime = action.Type == Kind::After ? 0 : action.Time;
        script._actions.push_back(std::move(action));
    }
    return script;
}

InputScript InputScript::Load(const std::filesystem::path& file,
                              std::vector<InputScriptError>& errors) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        errors.push_back({0, "", Str("cannot read the input script ", file.string())});
        return {};
    }
    std::ostringstream text;
    text << in.rdbuf();
    return Parse(text.str(), errors);
}

}  // namespace stage
