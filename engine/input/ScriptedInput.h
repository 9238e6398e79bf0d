#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "engine/input/Input.h"
#include "engine/input/InputScript.h"

namespace stage {

class SceneObject;

// What a scripted run reports to, and asks of, the rest of the program. Every member may be
// left empty.
struct ScriptHooks {
    // A line that could not do what it says (tap-object on a missing or inactive object). The
    // message is also written to the log as a warning.
    std::function<void(std::string_view message)> Warning;
    // `shot NAME`: the program takes a screenshot named NAME.
    std::function<void(std::string_view name)> Shot;
    // `frame NAME`: the program draws the frame now (headless too) and reports it, with no file
    // written: a run that must show it reached a frame without paying for a picture.
    std::function<void(std::string_view name)> Frame;
    // `quit`: called before the scene is asked to quit.
    std::function<void()> Quit;
    // The on-screen point at the centre of an object (window pixels, origin bottom left), or none
    // when it has no on-screen rect. The UI layer provides it.
    std::function<std::optional<Vec2>(SceneObject& object)> Locate;
};

// One field of an event the program reports to a script: its key and its value as text.
struct ScriptEventField {
    std::string_view Key;
    std::string_view Value;
};

// Plays an input script into the input layer: at each frame's Input phase, every line whose time
// has come (unscaled game time, so a time scale of 0 does not stall the script) is turned into
// input events. Lines fire in the first frame whose time has reached theirs, in file order.
//
// An `after` line holds the lines behind it until the program reports a matching event through
// Notify, at any point of a frame after that line was reached; the lines behind it then count
// their times from that frame and fire from the next frame's Input phase on.
class ScriptedInput : public InputSource {
public:
    // The id of the touch that `down`, `move` and `up` drive; taps use ids above it, one each.
    static constexpr int64_t kFingerId = 1;

    explicit ScriptedInput(InputScript script, ScriptHooks hooks = {});

    void Poll(Input& input, Scene& scene) override;

    // An event of the program (a story event, say). It ends the wait of the `after` line being
    // waited on when its name and fields match; otherwise it changes nothing.
    void Notify(std::string_view event, std::span<const ScriptEventField> fields);

    // Every line has fired and every held key has been released.
    bool Finished() const { return _next >= _script.Actions().size() && _releases.empty(); }
    size_t LinesFired() const { return _next; }
    // The `after` line whose event is awaited now, or none.
    const ScriptAction* Waiting() const;

private:
    struct Release {
        double Time;
        Key KeyValue;
    };

    void Fire(const ScriptAction& action, Input& input, Scene& scene);
    void Tap(Input& input, Vec2 at);
    void Warn(const ScriptAction& action, std::string_view problem);

    InputScript _script;
    ScriptHooks _hooks;
    size_t _next = 0;
    std::vector<Release> _releases;  // ordered by time
    // Line times count from here: 0, or the time of the frame of the last matched event.
    double _epoch = 0;
    // The time of the frame being run, as its Input phase read it.
    double _frameTime = 0;
    // The line at _next is an `after` line whose time has come: its event is awaited.
    bool _waiting = false;
    Vec2 _fingerAt;
    int64_t _nextTapId = kFingerId + 1;
};

}  // namespace stage
