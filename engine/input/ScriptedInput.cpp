/*
 * Turns the lines of a parsed script into input events, frame by frame. Poll merges two streams in
 * time order, the script's lines and the key releases queued by `hold`, and passes each due line
 * to Fire, which feeds the input layer or calls a hook. An `after` line halts the line stream
 * until Notify gets a matching event and restarts the line clock at the frame time Poll last
 * stored. Notify therefore dates an event correctly only once Poll has run in that frame.
 */
#include "engine/input/ScriptedInput.h"

#include <algorithm>
#include <limits>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"

namespace stage {

namespace {
// Script times are written in decimals; a frame whose clock reads 0.49999999 has reached 0.5.
constexpr double kTimeSlack = 1e-7;
}  // namespace

ScriptedInput::ScriptedInput(InputScript script, ScriptHooks hooks)
    : _script(std::move(script)), _hooks(std::move(hooks)) {}

void ScriptedInput::Poll(Input& input, Scene& scene) {
    // Stored without the slack, because Notify makes it the new epoch and the slack would
    // otherwise add up with each `after` line.
    _frameTime = scene.GetTime().UnscaledTimeExact();
    double now = _frameTime + kTimeSlack;
    auto actions = _script.Actions();
    constexpr double never = std::numeric_limits<double>::infinity();
    // Lines and key releases, merged in time order; a release due at the same time as a line
    // goes first, so that `hold` followed by `key` of the same key presses it again. An `after`
    // line whose time has come stops the lines (not the releases) until its event arrives.
    while (true) {
        // Infinity stands for an absent stream. With both absent the loop breaks below, so the
        // front of an empty release list is not read.
        double lineTime =
            _next < actions.size() && !_waiting ? _epoch + actions[_next].Time : never;
        double releaseTime = _releases.empty() ? never : _releases.front().Time;
        if (std::min(lineTime, releaseTime) > now) break;
        if (releaseTime <= lineTime) {
            input.Feed(InputEvent::KeyUp(_releases.front().KeyValue));
            _releases.erase(_releases.begin());
            continue;
        }
        // _next stays on this line, since Waiting returns it and Notify steps past it. Looping on
        // instead of breaking lets releases due this frame still go out.
        if (actions[_next].Type == ScriptAction::Kind::After) {
            _waiting = true;
            continue;
        }
        const ScriptAction& action = actions[_next++];
        Fire(action, input, scene);
        // Lines and releases still due behind a quit stay unplayed in this call.
        if (scene.QuitRequested()) break;
    }
}

void ScriptedInput::Notify(std::string_view event, std::span<const ScriptEventField> fields) {
    const ScriptAction* awaited = Waiting();
    if (!awaited || awaited->Argument != event) return;
    // Values are compared as text, so "1" does not match "1.0". A line with no conditions matches
    // on the event's name alone.
    for (const ScriptAction::Condition& condition : awaited->Conditions) {
        bool held = false;
        for (const ScriptEventField& field : fields)
            if (field.Key == condition.Key && field.Value == condition.Value) held = true;
        if (!held) return;
    }
    // One event ends one wait: a second `after` line starts waiting only when a later Poll reaches
    // it, and events before that do not count for it. For a frame time of 12.5, a following line
    // written at 0.5 is due at 13.0.
    _waiting = false;
    _epoch = _frameTime;
    ++_next;
}

const ScriptAction* ScriptedInput::Waiting() const {
    return _waiting ? &_script.Actions()[_next] : nullptr;
}

void ScriptedInput::Tap(Input& input, Vec2 at) {
    // Down and up together: the input layer holds the touch down for this whole frame and lifts
    // it in the next.
    int64_t id = _nextTapId++;
    input.Feed(InputEvent::TouchDown(id, at));
    input.Feed(InputEvent::TouchUp(id, at));
}

void ScriptedInput::Warn(const ScriptAction& action, std::string_view problem) {
    std::string message = Str("input script line ", action.Line, ": ", problem);
    Log::Warning(message);
    if (_hooks.Warning) _hooks.Warning(message);
}

void ScriptedInput::Fire(const ScriptAction& action, Input& input, Scene& scene) {
    using Kind = ScriptAction::Kind;
    switch (action.Type) {
        case Kind::Tap:
            Tap(input, action.Position);
            return;
        case Kind::Down:
            _fingerAt = action.Position;
            input.Feed(InputEvent::TouchDown(kFingerId, action.Position));
            return;
        case Kind::Move:
            _fingerAt = action.Position;
            input.Feed(InputEvent::TouchMove(kFingerId, action.Position));
            return;
        case Kind::Up:
            // An `up` line carries no position, so the finger lifts where the last `down` or
            // `move` left it.
            input.Feed(InputEvent::TouchUp(kFingerId, _fingerAt));
            return;
        case Kind::Key:
            input.Feed(InputEvent::KeyDown(action.KeyValue));
            input.Feed(InputEvent::KeyUp(action.KeyValue));
            return;
        case Kind::Hold: {
            input.Feed(InputEvent::KeyDown(action.KeyValue));
            // The due time is absolute, so a later change of epoch does not shift it: epoch 10,
            // line time 2 and 1.5 seconds give 13.5. It counts from the line's written time, not
            // from the frame that fired it.
            Release release{_epoch + action.Time + action.Seconds, action.KeyValue};
            // Inserting behind equal times keeps the list sorted, as Poll reads only its front,
            // and releases keys due together in the order they were pressed.
            auto at = std::upper_bound(
                _releases.begin(), _releases.end(), release,
                [](const Release& a, const Release& b) { return a.Time < b.Time; });
            _releases.insert(at, release);
            return;
        }
        case Kind::Wheel:
            if (action.PointerMoves) input.Feed(InputEvent::MouseMove(action.Position));
            input.Feed(InputEvent::Wheel({0, float(action.Notches)}));
            return;
        case Kind::After:
            return;  // waited for in Poll
        case Kind::TapObject: {
            SceneObject* object = scene.Find(action.Argument);
            if (!object) {
                bool inactive = scene.FindIncludingInactive(action.Argument) != nullptr;
                Warn(action, Str("tap-object ", action.Argument, ": ",
                                 inactive ? "the object is inactive" : "there is no such object",
                                 "; nothing was tapped"));
                return;
            }
            // An empty Locate hook ends in the same warning as an object with no rect.
            std::optional<Vec2> centre = _hooks.Locate ? _hooks.Locate(*object) : std::nullopt;
            if (!centre) {
                Warn(action, Str("tap-object ", action.Argument,
                                 ": the object has no on-screen rect; nothing was tapped"));
                return;
            }
            Tap(input, *centre);
            return;
        }
        case Kind::Shot:
            if (!_hooks.Shot) {
                Warn(action, Str("shot ", action.Argument, ": this run takes no screenshots"));
                return;
            }
            _hooks.Shot(action.Argument);
            return;
        case Kind::Frame:
            if (!_hooks.Frame) {
                Warn(action, Str("frame ", action.Argument, ": this run draws no frames"));
                return;
            }
            _hooks.Frame(action.Argument);
            return;
        case Kind::Quit:
            if (_hooks.Quit) _hooks.Quit();
            scene.Quit();
            return;
    }
}

}  // namespace stage
