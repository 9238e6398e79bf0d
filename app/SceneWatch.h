#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/input/Input.h"
#include "game/Transcript.h"

namespace stage {
class TimelinePlayer;
}

// Watches one story scene's timeline for an author who is not there (`novels --headless
// --scene PATH` without an input script): a screenshot once the scene stands, a screenshot and
// the space key at every line of dialogue the timeline shows (so a dialogue clip that holds the
// timeline lets it go on), and, once the timeline has reached its end (or stopped, or come round
// once when it loops), a last screenshot and the end of the run. A scene without a timeline
// player ends the run after its first screenshot.
class SceneWatch : public stage::InputSource {
public:
    struct Settings {
        // Seconds of unscaled time from the scene's start to its first screenshot.
        double StartDelay = 0.5;
        // Seconds a line stands before its screenshot and the confirmation.
        double LineDelay = 0.8;
        // Seconds from the timeline's end to the last screenshot and the end of the run.
        double EndDelay = 0.5;
        // Seconds with neither a story event nor a moving playhead after which the run ends.
        double StuckAfter = 60;
    };

    using PlayerOf = std::function<stage::TimelinePlayer*()>;
    SceneWatch(Transcript& transcript, Settings settings, PlayerOf player,
               std::function<void(std::string_view name)> shot);
    ~SceneWatch() override;
    SceneWatch(const SceneWatch&) = delete;
    SceneWatch& operator=(const SceneWatch&) = delete;

    void Poll(stage::Input& input, stage::Scene& scene) override;

    // Why the run ended early: empty for a timeline watched to its end.
    const std::string& Problem() const { return _problem; }
    bool ReachedEnd() const { return _reachedEnd; }

private:
    struct Pending {
        double Time;
        std::string Shot;
        bool Confirm;
    };

    void Finish(double now, std::string problem);

    Transcript& _transcript;
    Transcript::ObserverId _observer = 0;
    Settings _settings;
    PlayerOf _player;
    std::function<void(std::string_view name)> _shot;
    std::vector<Pending> _pending;
    int _lines = 0;
    bool _linePending = false;
    bool _started = false;
    bool _sawPlaying = false;
    double _lastTime = 0;
    double _lastProgress = 0;
    double _endAt = -1;
    bool _reachedEnd = false;
    std::string _problem;
    stage::Key _space;
};
