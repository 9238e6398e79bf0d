#pragma once

// A custom clip for the timeline tests: its behaviour writes every call it receives to one log,
// as "play A 0.5" (the call, the clip's Label, the player's time), "frame A 0.25" (the delta),
// so that a test compares the order of calls with what it expects.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/data/Record.h"
#include "engine/timeline/ClipBehaviour.h"
#include "engine/timeline/ExposedRef.h"
#include "engine/timeline/Timeline.h"
#include "engine/timeline/TimelinePlayer.h"

namespace stage::testing {

class ProbeLog {
public:
    static std::vector<std::string>& Calls();
    // Runs inside every call after it is written down (call is "start", "stop", "play",
    // "pause" or "frame"): how a test acts from within a clip.
    using Hook = std::function<void(std::string_view call, const std::string& label,
                                    const ClipFrame& frame)>;
    static Hook& OnCall();
    static std::vector<std::string> Take();
    static void Reset();
};

class ProbeBehaviour : public ClipBehaviour {
public:
    std::string Label;
    // When set, each frame also writes what the name stands for now: "-> Hero" or "-> none".
    ExposedRef<SceneObject> Target;

    void OnGraphStart(const ClipFrame& frame) override;
    void OnGraphStop(const ClipFrame& frame) override;
    void OnClipPlay(const ClipFrame& frame) override;
    void OnClipPause(const ClipFrame& frame) override;
    void ProcessFrame(const ClipFrame& frame) override;

    STAGE_RECORD(ProbeBehaviour, ClipBehaviour) {
        STAGE_FIELD(Label);
        STAGE_FIELD(Target);
    }

private:
    void Write(std::string_view call, const ClipFrame& frame, std::string text);
};

// {"$type": "ProbeClip", "Start": 0.5, "Duration": 1, "Template": {"Label": "A"}}
class ProbeClip : public CustomClip {
public:
    std::shared_ptr<ProbeBehaviour> Template = std::make_shared<ProbeBehaviour>();

    std::shared_ptr<ClipBehaviour> CreateBehaviour(TimelinePlayer& player) const override;

    STAGE_RECORD(ProbeClip, CustomClip) { STAGE_FIELD(Template); }
};

// A timeline read from text as the loader reads a file, checked; a failure fails the test.
std::shared_ptr<Timeline> ParseTimeline(std::string_view json);

struct PlayerDef {
    TimelineWrapMode WrapMode = TimelineWrapMode::Hold;
    bool PlayOnAwake = true;
    std::string Name = "Director";
    std::map<std::string, SceneObject*> Bindings = {};
    std::map<std::string, std::string> SceneBindings = {};
};

// A player on a new object "Director" at the scene root, given its fields before it is enabled.
TimelinePlayer& AddPlayer(Scene& scene, std::shared_ptr<Timeline> timeline, PlayerDef def = {});

}  // namespace stage::testing
