#pragma once

#include <functional>
#include <optional>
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
    // `quit`: called before the scene is asked to quit.
    std::function<void()> Quit;
    // The on-screen point at the centre of an object (window pixels, origin bottom left), or none
    // when it has no on-screen rect. The UI layer provides it.
    std::function<std::optional<Vec2>(SceneObject& object)> Locate;
};

// Plays an input script into the input layer: at each frame's Input phase, every line whose time
// has come (unscaled game time, so a time scale of 0 does not stall the script) is turned into
// input events. Lines fire in the first frame whose time has reached theirs, in file order.
class ScriptedInput : public InputSource {
public:
    // The id of the touch that `down`, `move` and `up` drive; taps use ids above it, one each.
    static constexpr int64_t kFingerId = 1;

    explicit ScriptedInput(InputScript script, ScriptHooks hooks = {});

    void Poll(Input& input, Scene& scene) override;

    // Every line has fired and every held key has been released.
    bool Finished() const { return _next >= _script.Actions().size() && _releases.empty(); }
    size_t LinesFired() const { return _next; }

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
    Vec2 _fingerAt;
    int64_t _nextTapId = kFingerId + 1;
};

}  // namespace stage
