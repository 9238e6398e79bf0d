/*
 * Records what a timeline does to a clip as lines of text. The behaviour callbacks build a line
 * and hand it to Write, which appends it to one process-wide list and then runs an optional hook.
 * Because list and hook are static, they outlive a test, so Reset has to separate one test from
 * the next. ParseTimeline and AddPlayer supply the checked timeline and the player that drive
 * those callbacks.
 */
#include "tests/engine/timeline/ProbeClip.h"

#include <gtest/gtest.h>

#include <utility>

#include "engine/core/Log.h"
#include "engine/data/Config.h"
#include "engine/timeline/TimelinePlayer.h"

STAGE_REGISTER(stage::testing::ProbeBehaviour);
STAGE_REGISTER(stage::testing::ProbeClip);

namespace stage::testing {

std::vector<std::string>& ProbeLog::Calls() {
    static std::vector<std::string> calls;
    return calls;
}

ProbeLog::Hook& ProbeLog::OnCall() {
    static Hook hook;
    return hook;
}

std::vector<std::string> ProbeLog::Take() {
    return std::exchange(Calls(), {});
}

void ProbeLog::Reset() {
    Calls().clear();
    OnCall() = nullptr;
}

// The line is stored before the hook runs, so whatever the hook triggers is logged after the call
// that caused it.
void ProbeBehaviour::Write(std::string_view call, const ClipFrame& frame, std::string text) {
    ProbeLog::Calls().push_back(std::move(text));
    if (ProbeLog::OnCall()) ProbeLog::OnCall()(call, Label, frame);
}

void ProbeBehaviour::OnGraphStart(const ClipFrame& frame) {
    Write("start", frame, "start " + Label);
}

void ProbeBehaviour::OnGraphStop(const ClipFrame& frame) {
    Write("stop", frame, "stop " + Label);
}

void ProbeBehaviour::OnClipPlay(const ClipFrame& frame) {
    Write("play", frame, Str("play ", Label, " ", frame.Player.Time()));
}

void ProbeBehaviour::OnClipPause(const ClipFrame& frame) {
    Write("pause", frame, Str("pause ", Label, " ", frame.Player.Time()));
}

void ProbeBehaviour::ProcessFrame(const ClipFrame& frame) {
    std::string text = Str("frame ", Label, " ", frame.Delta);
    // An empty Target adds nothing, while a set one that resolves to null adds "-> none", so a
    // test can tell the two apart.
    if (!Target.Empty()) {
        SceneObject* target = Target.Resolve(frame.Player);
        text += Str(" -> ", target ? target->Name() : std::string("none"));
    }
    Write("frame", frame, std::move(text));
}

std::shared_ptr<ClipBehaviour> ProbeClip::CreateBehaviour(TimelinePlayer&) const {
    return Template ? Clone(*Template) : nullptr;
}

std::shared_ptr<Timeline> ParseTimeline(std::string_view json) {
    std::vector<DataError> errors;
    std::shared_ptr<Timeline> timeline = ConfigAssets::Parse<Timeline>(json, "test.json", errors);
    if (timeline) timeline->Validate("test.json", errors);
    for (const DataError& error : errors)
        ADD_FAILURE() << error.Text();
    // Any error gives null, even when parsing itself produced a timeline.
    return errors.empty() ? timeline : nullptr;
}

TimelinePlayer& AddPlayer(Scene& scene, std::shared_ptr<Timeline> timeline, PlayerDef def) {
    SceneObject& host = scene.CreateObject(def.Name);
    // The object stays inactive until the fields are filled in, so enabling it below already finds
    // Asset, PlayOnAwake and the bindings.
    host.SetActive(false);
    auto& player = host.AddBehaviour<TimelinePlayer>();
    player.Asset = AssetRef<Timeline>(std::move(timeline));
    player.WrapMode = def.WrapMode;
    player.PlayOnAwake = def.PlayOnAwake;
    for (const auto& [track, object] : def.Bindings)
        player.Bindings[track] = object;
    player.SceneBindings = def.SceneBindings;
    host.SetActive(true);
    return player;
}

}  // namespace stage::testing
