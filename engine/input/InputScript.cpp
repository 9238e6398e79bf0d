/*
 * Reads a text of timed input actions into an InputScript and reports problems line by line. Load
 * checks the file's type and size and hands its bytes to Parse. Parse refuses oversized or binary
 * text as a whole, then takes each line through comment stripping, word splitting, the kActions
 * lookup, argument checks and a check against the lines before it. The last time and the finger's
 * state carry over from line to line, and a refused line changes neither. Errors are appended to
 * the caller's list and the script holds just the lines that passed, so the caller has to look at
 * that list.
 */
#include "engine/input/InputScript.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/core/Log.h"

namespace stage {

namespace {

// A carriage return is not a word break. Trim takes it off the end of a line, so files with CRLF
// endings read the same.
constexpr std::string_view kSpaces = " \t";

std::string_view Trim(std::string_view text) {
    size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// Drops a trailing comment: a '#' at the start or after a space.
std::string_view StripComment(std::string_view line) {
    // A '#' inside a word stays: "Item#2" is kept whole, while "tap 1 2 #x" is cut before the '#'.
    // Quotes are not looked at, so a '#' after a space cuts inside them too.
    for (size_t i = 0; i < line.size(); ++i)
        if (line[i] == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t'))
            return line.substr(0, i);
    return line;
}

// The words are views into `text`, which must outlive them.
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
    // "0.5 tap-object Main/Big Door" with a count of 2 gives "Main/Big Door": spaces inside the
    // rest are kept. With too few words, or nothing after them, the result is empty.
    size_t at = 0;
    for (size_t i = 0; i < count; ++i) {
        at = text.find_first_not_of(kSpaces, at);
        if (at == std::string_view::npos) return {};
        at = text.find_first_of(kSpaces, at);
        if (at == std::string_view::npos) return {};
    }
    return Trim(text.substr(at));
}

// The arguments of a key line: words, where one that starts with a double quote runs to the
// next one (a key name with spaces, "Left Ctrl"), without its quotes. Returns an error message,
// or empty.
std::string QuotedWords(std::string_view text, std::vector<std::string_view>& out) {
    size_t at = 0;
    while ((at = text.find_first_not_of(kSpaces, at)) != std::string_view::npos) {
        // A quote matters just at the start of a word; one further in is an ordinary character.
        if (text[at] != '"') {
            size_t end = text.find_first_of(kSpaces, at);
            if (end == std::string_view::npos) end = text.size();
            out.push_back(text.substr(at, end - at));
            at = end;
            continue;
        }
        const size_t open = at;
        const size_t close = text.find('"', open + 1);
        if (close == std::string_view::npos)
            return Str("the key name ", text.substr(open), " has no closing quote");
        // For "Left Ctrl" in quotes, open is 0 and close is 10, which gives the 9 characters
        // between them. An empty pair of quotes yields an empty word, which Key::FromName later
        // turns into no key.
        out.push_back(text.substr(open + 1, close - open - 1));
        at = close + 1;
        // Without this check a number written right against the closing quote would pass as a
        // separate argument.
        if (at < text.size() && kSpaces.find(text[at]) == std::string_view::npos)
            return Str("expected a space after the quoted key name ",
                       text.substr(open, close - open + 1));
    }
    return {};
}

// Takes the word whole or not at all: "1e3" is 1000, while "1.5s" fails because parsing stops at
// the 's'. A leading '+' fails too. from_chars ignores the locale, and it accepts "inf" and "nan",
// hence the finite test. Negative numbers pass, so callers check the range themselves.
std::optional<double> Number(std::string_view word) {
    double value = 0;
    const char* end = word.data() + word.size();
    auto [stop, error] = std::from_chars(word.data(), end, value);
    if (error != std::errc() || stop != end || !std::isfinite(value)) return std::nullopt;
    return value;
}

bool PlainFileName(std::string_view name) {
    // The dot is an allowed character, so "." and ".." have to be ruled out by name. A slash is
    // not in the allowed set below.
    if (name.empty() || name == "." || name == "..") return false;
    for (char c : name) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                     c == '_' || c == '-' || c == '.';
        if (!plain) return false;
    }
    return true;
}

// One action word, the kind it stands for, and the form quoted back when its arguments are wrong.
struct Grammar {
    std::string_view Name;
    ScriptAction::Kind Type;
    const char* Usage;
};

// A new action needs a row here, a case in Parse's switch, and its name in the unknown-action
// message there.
constexpr Grammar kActions[] = {
    {"tap", ScriptAction::Kind::Tap, "tap X Y"},
    {"down", ScriptAction::Kind::Down, "down X Y"},
    {"move", ScriptAction::Kind::Move, "move X Y"},
    {"up", ScriptAction::Kind::Up, "up"},
    {"key", ScriptAction::Kind::Key, "key NAME"},
    {"hold", ScriptAction::Kind::Hold, "hold NAME SECONDS"},
    {"wheel", ScriptAction::Kind::Wheel, "wheel up|down NOTCHES [X Y]"},
    {"tap-object", ScriptAction::Kind::TapObject, "tap-object PATH"},
    {"shot", ScriptAction::Kind::Shot, "shot NAME"},
    {"frame", ScriptAction::Kind::Frame, "frame NAME"},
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
        // An '=' beyond the next space belongs to a later word, and one right at the start leaves
        // no key. In the last word `space` is npos, which is larger than any position, so the
        // comparison still holds.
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
            // The first '=' splits, so a=b=c has the value "b=c". "a=" is accepted with an empty
            // value.
            size_t end = text.find_first_of(kSpaces, at);
            if (end == std::string_view::npos) end = text.size();
            condition.Value = std::string(text.substr(at, end - at));
            at = end;
        }
        out.push_back(std::move(condition));
    }
    return {};
}

// The first byte of `line` that is not text: a control byte other than a tab or a carriage
// return, or one that breaks UTF-8 (a stray continuation, a truncated or overlong sequence, a
// surrogate, beyond U+10FFFF). npos when it is all text.
size_t FirstNonTextByte(std::string_view line) {
    size_t at = 0;
    while (at < line.size()) {
        const auto byte = static_cast<unsigned char>(line[at]);
        if (byte < 0x80) {
            if ((byte < 0x20 && byte != '\t' && byte != '\r') || byte == 0x7f) return at;
            ++at;
            continue;
        }
        // 0x80 to 0xbf can't start a sequence, 0xc0 and 0xc1 could start just overlong ones, and
        // 0xf5 and up would lie beyond U+10FFFF. All of these get length 0.
        size_t length = byte >= 0xc2 && byte <= 0xdf   ? 2
                        : byte >= 0xe0 && byte <= 0xef ? 3
                        : byte >= 0xf0 && byte <= 0xf4 ? 4
                                                       : 0;
        if (length == 0 || at + length > line.size()) return at;
        // The mask keeps the payload bits of the lead byte: 0x1f, 0x0f or 0x07 for lengths 2, 3
        // and 4. For e2 82 ac the code goes 0x2, 0x82, 0x20ac.
        char32_t code = byte & (0xff >> (length + 1));
        for (size_t i = 1; i < length; ++i) {
            const auto next = static_cast<unsigned char>(line[at + i]);
            // The lead byte's position is returned, not this one's, so the reported column is
            // where the broken sequence starts.
            if ((next & 0xc0) != 0x80) return at;
            code = (code << 6) | (next & 0x3f);
        }
        // Indexed by length; entries 0 and 1 are fillers. e0 80 80 decodes to 0, which is below
        // 0x800 and so overlong.
        const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < least[length] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
            return at;
        at += length;
    }
    return std::string_view::npos;
}

// "the script is 5000000 bytes; an input script may be at most 4 MiB"
std::string TooLarge(uint64_t bytes) {
    // The shift drops any fraction, so the message is exact as long as MaxBytes is a whole number
    // of MiB.
    return Str("the script is ", bytes, " bytes; an input script may be at most ",
               InputScript::MaxBytes >> 20, " MiB");
}

}  // namespace

std::string InputScriptError::Describe(std::string_view source) const {
    if (Line <= 0) return Str(source, ": ", Message);
    if (Text.empty()) return Str(source, ":", Line, ": ", Message);
    return Str(source, ":", Line, ": ", Message, ": ", Text);
}

InputScript InputScript::Parse(std::string_view text, std::vector<InputScriptError>& errors) {
    InputScript script;
    double lastTime = 0;
    bool fingerDown = false;
    int lineNumber = 0;
    // The caller's list may already hold errors, so MaxErrors is counted from here.
    const size_t errorsBefore = errors.size();

    // What is not text is refused before any line is read as one.
    if (text.size() > MaxBytes) {
        errors.push_back({0, "", TooLarge(text.size())});
        return script;
    }
    if (size_t zero = text.find('\0'); zero != std::string_view::npos) {
        const std::string_view before = text.substr(0, zero);
        const size_t lineStart = before.rfind('\n') + 1;  // npos + 1 is 0
        errors.push_back({int(std::count(before.begin(), before.end(), '\n')) + 1, "",
                          Str("a zero byte at column ", zero - lineStart + 1,
                              ": this is a binary file, not an input script (text, UTF-8)")});
        return script;
    }
    // A byte order mark is valid UTF-8 and would pass the text check below, then stick to the
    // first word and spoil its time.
    if (text.starts_with("\xef\xbb\xbf")) text.remove_prefix(3);

    size_t next = 0;
    while (next < text.size()) {
        // Checked before a line is read, so the notice appears just when text is left over, and
        // lineNumber still names the last line that was read. The notice itself comes on top of
        // MaxErrors.
        if (errors.size() - errorsBefore >= MaxErrors) {
            errors.push_back({0, "",
                              Str("stopped after ", MaxErrors, " errors, at line ", lineNumber,
                                  "; the lines after it are not checked")});
            break;
        }
        size_t end = text.find('\n', next);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view rawLine = text.substr(next, end - next);
        // Without a final newline this goes one past the size, and the loop ends. A final newline
        // adds no empty last line.
        next = end + 1;
        ++lineNumber;

        // A line that is not text, or too long to be one, is reported without echoing it.
        if (rawLine.size() > MaxLineBytes) {
            errors.push_back({lineNumber, "",
                              Str("the line is ", rawLine.size(),
                                  " bytes long; a line may be at most ", MaxLineBytes)});
            continue;
        }
        // The column counts bytes, not characters, so it can lie further right than an editor
        // shows.
        if (size_t bad = FirstNonTextByte(rawLine); bad != std::string_view::npos) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "0x%02x", static_cast<unsigned char>(rawLine[bad]));
            errors.push_back({lineNumber, "",
                              Str("the byte ", hex, " at column ", bad + 1,
                                  " is not text (control bytes and broken UTF-8 are refused)")});
            continue;
        }

        // `written` keeps the comment and is what errors and action.Text quote; `line` is what
        // gets parsed.
        std::string_view written = Trim(rawLine);
        std::string_view line = Trim(StripComment(written));
        if (line.empty()) continue;
        auto fail = [&](std::string message) {
            errors.push_back({lineNumber, std::string(written), std::move(message)});
        };

        // TIME ACTION; an `after` line may leave its time out.
        std::vector<std::string_view> words = Words(line);
        // Declared outside the block because `line` and `words` become views into it and are used
        // until the end of this pass.
        std::string withTime;
        if (!words.empty() && words[0] == "after") {
            // Written so that it reads back exactly: a stream's six digits would make 1.0000005
            // read as 1, earlier than the line before, and 1234567.5 as 1234570.
            char time[32];
            // Inside this block `written` is the conversion's result, not the line's text. After a
            // line at 2.5, "after door" becomes "2.5 after door", so both forms take the same path
            // from here and the time check below sees equal times.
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
                     "' (tap, down, move, up, key, hold, wheel, tap-object, shot, frame, quit, after)"));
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
        // The breaks below leave just the switch, so this flag carries a failure past it to the
        // `continue`.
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
                // Read again with quotes: a key's name may hold spaces.
                std::vector<std::string_view> quoted;
                // Skips TIME and ACTION; the plain words split earlier would cut a quoted name
                // apart.
                if (std::string problem = QuotedWords(RestAfterWords(line, 2), quoted);
                    !problem.empty()) {
                    fail(problem);
                    ok = false;
                    break;
                }
                // `arguments` now refers to `quoted`, which ends with this case. Nothing after the
                // switch reads it.
                arguments = quoted;
                size_t wanted = grammar->Type == Kind::Key ? 1 : 2;
                if (arguments.size() != wanted) {
                    wrongArguments();
                    ok = false;
                    break;
                }
                // The lookup also fails for an empty name or one of 64 bytes or more, and both are
                // reported as unknown keys.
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
            case Kind::Wheel: {
                if (arguments.size() != 2 && arguments.size() != 4) {
                    wrongArguments();
                    ok = false;
                    break;
                }
                const std::string_view direction = arguments[0];
                if (direction != "up" && direction != "down") {
                    fail(Str("the wheel turns 'up' or 'down', not '", direction, "'"));
                    ok = false;
                    break;
                }
                // The range and whole-number tests come before the cast to int below, so the cast
                // drops no fraction: 2.5 is refused, not cut to 2.
                std::optional<double> notches = Number(arguments[1]);
                if (!notches || *notches < 1 || *notches > MaxNotches ||
                    *notches != std::floor(*notches)) {
                    fail(Str("the notches '", arguments[1], "' are not a whole number from 1 to ",
                             MaxNotches));
                    ok = false;
                    break;
                }
                // "wheel down 3" is stored as -3, matching the input layer, where positive y
                // scrolls up.
                action.Notches = int(*notches) * (direction == "up" ? 1 : -1);
                if (arguments.size() == 4) {
                    std::optional<double> x = Number(arguments[2]), y = Number(arguments[3]);
                    if (!x || !y) {
                        fail(Str("the position '", arguments[2], " ", arguments[3],
                                 "' is not two numbers"));
                        ok = false;
                        break;
                    }
                    action.Position = {float(*x), float(*y)};
                    // 0 0 is a position like any other, so this flag, not the value, tells that
                    // one was given.
                    action.PointerMoves = true;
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
            case Kind::Frame:
                if (arguments.size() != 1) {
                    wrongArguments();
                    ok = false;
                    break;
                }
                // A shot's name becomes a file name in the shots folder: nothing that could
                // leave it. A frame's names what the transcript reports, by the same rule.
                if (!PlainFileName(arguments[0])) {
                    fail(Str("the ", grammar->Name, " name '", arguments[0],
                             "' is not a plain file name (letters, digits, _ - .)"));
                    ok = false;
                    break;
                }
                // The check above has passed, so the name is at least one character long and holds
                // no slash or space.
                action.Argument = std::string(arguments[0]);
                break;
            case Kind::After: {
                if (arguments.empty()) {
                    wrongArguments();
                    ok = false;
                    break;
                }
                action.Argument = std::string(arguments[0]);
                // Skips TIME, `after` and EVENT. The count is 3 for both forms, as a left-out time
                // was filled in above.
                std::string problem = ReadConditions(RestAfterWords(line, 3), action.Conditions);
                if (!problem.empty()) {
                    fail(problem);
                    ok = false;
                }
                break;
            }
        }
        if (!ok) continue;

        // Equal times pass, so several actions may share a moment. An `after` line sets lastTime
        // to 0: with "5 tap 1 1", "after door" and "0.5 tap 1 1" in a row, the last line is
        // accepted.
        if (action.Time < lastTime) {
            fail(Str("the time ", action.Time, " is earlier than the line before it (", lastTime,
                     ")"));
            continue;
        }
        // A refused 'down' leaves fingerDown false, so an 'up' meant to match it is reported as
        // well.
        if ((action.Type == Kind::Move || action.Type == Kind::Up) && !fingerDown) {
            fail(Str("'", grammar->Name, "' with no finger down (use 'down X Y' first)"));
            continue;
        }
        if (action.Type == Kind::Down && fingerDown) {
            fail("'down' while the finger is already down (use 'up' first)");
            continue;
        }
        // Changed once the line has passed its checks, and kept across `after` lines: a finger put
        // down before one may be lifted behind it.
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
    auto refuse = [&](std::string message) {
        errors.push_back({0, "", std::move(message)});
        return InputScript();
    };
    // Opened without blocking, so that a FIFO with no writer is refused rather than waited on;
    // its type is then read from the open file itself, so a path swapped meanwhile cannot slip
    // a device through.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return refuse(Str("cannot read the input script (", std::strerror(errno), ")"));
    // Closes the descriptor on every way out from here on. It is declared after the check above,
    // so it never gets a negative one.
    struct Closer {
        int Fd;
        ~Closer() { ::close(Fd); }
    } closer{fd};
    struct stat status {};
    // The message is built before the closer runs, so a failing close can't change the errno it
    // reports.
    if (::fstat(fd, &status) != 0)
        return refuse(Str("cannot read the input script (", std::strerror(errno), ")"));
    if (!S_ISREG(status.st_mode))
        return refuse(
            "the input script is not a regular file (a pipe or a device cannot be checked "
            "whole before the run starts)");
    // Tested before the buffer is made, so the file's size can't ask for more than MaxBytes + 1
    // bytes.
    if (uint64_t(status.st_size) > MaxBytes) return refuse(TooLarge(uint64_t(status.st_size)));

    // One byte past the limit is read, so a file that grows while it is read is still caught.
    // The buffer starts at the file's size (a whole limit's worth, zeroed, costs a start
    // milliseconds) and grows only for a file that grows.
    std::string text(size_t(status.st_size) + 1, '\0');
    // The spare byte lets the end of the file show without a resize: for 100 bytes the buffer is
    // 101, the first read can take 100, and the next asks for 1 and gets 0.
    size_t length = 0;
    while (length < MaxBytes + 1) {
        // Runs when the file has outgrown its reported size: 101 bytes become 202, up to the cap.
        // The loop condition keeps `length` below that cap, so there is room afterwards; a read of
        // zero bytes would look like the end of the file.
        if (length == text.size()) text.resize(std::min(text.size() * 2, MaxBytes + 1));
        const ssize_t got = ::read(fd, text.data() + length, text.size() - length);
        // A signal interrupted the read before any data came, so it is tried again. This has to
        // precede the general error test.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0)
            return refuse(Str("cannot read the input script (", std::strerror(errno), ")"));
        if (got == 0) break;
        // A read may return less than was asked for, so the loop goes on until one returns 0 or
        // the cap is reached.
        length += size_t(got);
    }
    // Cuts off the unused filler. Its zero bytes would make Parse refuse the script as binary.
    text.resize(length);
    // If the cap was reached, the text is one byte over MaxBytes and Parse's own size check
    // refuses it.
    return Parse(text, errors);
}

}  // namespace stage
