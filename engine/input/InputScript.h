#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/input/Input.h"

namespace stage {

// One line of an input script: at Time do one action. Times are seconds of unscaled game time
// since the run began, or, after an `after` line, since the frame in which its event happened.
// Positions are window pixels with the origin at the bottom left.
struct ScriptAction {
    enum class Kind : uint8_t {
        Tap,        // tap X Y: one touch down for one whole frame, lifted in the next
        Down,       // down X Y: the script's finger goes down
        Move,       // move X Y: it moves
        Up,         // up: it is lifted
        Key,        // key NAME: pressed for one frame ("Left Ctrl": a name with spaces quoted)
        Hold,       // hold NAME SECONDS: pressed, released SECONDS later
        Wheel,      // wheel up|down NOTCHES [X Y]: the mouse wheel turns (at X Y)
        TapObject,  // tap-object PATH: a tap at the centre of an object's on-screen rect
        Shot,       // shot NAME: a screenshot is asked for
        Frame,      // frame NAME: the frame is drawn and its pixels' hash reported, no file
        Quit,       // quit: the run ends after this frame
        After,      // after EVENT [KEY=VALUE ...]: wait for a matching event of the program
    };

    // One KEY=VALUE condition of an `after` line.
    struct Condition {
        std::string Key;
        std::string Value;
    };

    double Time = 0;
    Kind Type = Kind::Tap;
    Vec2 Position;
    Key KeyValue;
    double Seconds = 0;
    // Of wheel: the notches turned in one frame, positive up (away from the player), and whether
    // the pointer goes to Position first (a wheel turns wherever the pointer is).
    int Notches = 0;
    bool PointerMoves = false;
    std::string Argument;  // the object path of tap-object, the name of shot or frame, the event
                           // of after
    std::vector<Condition> Conditions;  // of after
    int Line = 0;                       // where it was written, for messages
    std::string Text;                   // the line as written
};

// A line that does not parse.
struct InputScriptError {
    int Line = 0;
    std::string Text;
    std::string Message;

    // "FILE:LINE: MESSAGE: TEXT"; without TEXT when the line is not echoed (it is too long, or
    // holds bytes that are not text, which a terminal could act on).
    std::string Describe(std::string_view source) const;
};

// A parsed input script: a text file of lines `TIME ACTION ARGS`, with blank lines and `#`
// comments (a whole line, or after the arguments). A key's name is the platform's ("Space",
// "A", "F1"); one with spaces is written in double quotes: key "Left Ctrl", hold "Left Alt" 1. The
// whole text is checked before any of it runs, and every bad line is reported: an unknown action,
// missing or extra arguments, a number that is not one, an unknown key, a time earlier than the
// line before it, `move` or `up` with no finger down, `down` with the finger already down, a shot
// name that is not a plain file name, a wheel turned by no whole number of notches from 1 to
// MaxNotches.
//
// A script is text: UTF-8 (a leading byte-order mark is skipped), lines of at most
// MaxLineBytes, at most MaxBytes in all, read from a regular file. A file with a zero byte is
// refused as binary; a line with another control byte or bytes that are not UTF-8 is an error
// that does not echo it. Past MaxErrors errors the check stops, saying so.
//
// `after EVENT [KEY=VALUE ...]` waits, once the lines before it have run and its own time has
// come, for the first event named EVENT whose fields hold every KEY=VALUE (a value with spaces
// is written in double quotes: text="Hello there"). The program reports its events to the
// scripted source (ScriptedInput::Notify); the engine knows nothing of what they mean. The
// times of the lines after it count from the frame of that event, so they start again from 0.
// Its own TIME may be left out: it is then the time of the line before it.
class InputScript {
public:
    static constexpr size_t MaxBytes = size_t(4) << 20;
    static constexpr size_t MaxLineBytes = 4096;
    static constexpr size_t MaxErrors = 100;
    static constexpr int MaxNotches = 100;

    static InputScript Parse(std::string_view text, std::vector<InputScriptError>& errors);
    // Reads and parses a file. A file that cannot be read, is not a regular file (a FIFO or a
    // device would block or never end) or is larger than MaxBytes is one error on line 0.
    static InputScript Load(const std::filesystem::path& file,
                            std::vector<InputScriptError>& errors);

    std::span<const ScriptAction> Actions() const { return _actions; }
    bool Empty() const { return _actions.empty(); }

private:
    std::vector<ScriptAction> _actions;
};

}  // namespace stage
