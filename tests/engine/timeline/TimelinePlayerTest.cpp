#include "engine/timeline/TimelinePlayer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/timeline/SignalReceiver.h"
#include "tests/engine/timeline/ProbeClip.h"
#include "tests/support/LogCapture.h"

namespace stage::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Calls = std::vector<std::string>;

// An exact binary fraction, so that the playhead's sums carry no rounding.
constexpr double kPlayerFrame = 0.25;

std::string Probe(const char* label, double start, double duration, const char* extra = "") {
    return Str(R"({"$type": "ProbeClip", "Start": )", start, R"(, "Duration": )", duration,
               R"(, "Template": {"Label": ")", label, R"(")", extra, "}}");
}

// A timeline of one custom track "Probes" holding the given clips.
std::shared_ptr<Timeline> Probes(double duration, std::vector<std::string> clips) {
    std::string list;
    for (const std::string& clip : clips)
        list += (list.empty() ? "" : ", ") + clip;
    return ParseTimeline(
        Str(R"({"$type": "Timeline", "Duration": )", duration,
            R"(, "Tracks": [{"$type": "CustomTrack", "Name": "Probes", "Clips": [)", list, "]}]}"));
}

class TimelinePlayerTest : public ::testing::Test {
protected:
    TimelinePlayerTest() { ProbeLog::Reset(); }
    ~TimelinePlayerTest() override { ProbeLog::Reset(); }

    void Frames(int count) {
        for (int i = 0; i < count; ++i)
            scene.Frame(kPlayerFrame);
    }

    testsupport::LogCapture log;  // first, so that it hears the scene's last words
    Scene scene;
};

TEST_F(TimelinePlayerTest, CallsComeInTimeOrderFromPlayToTheHeldEnd) {
    // S lies within one frame; B ends with the timeline.
    TimelinePlayer& player = AddPlayer(
        scene, Probes(2, {Probe("A", 0.5, 0.5), Probe("S", 0.625, 0.0625), Probe("B", 1, 1)}));
    EXPECT_EQ(player.State(), TimelineState::Playing);
    EXPECT_THAT(ProbeLog::Take(), ElementsAre("start A", "start S", "start B"));

    Frames(1);
    EXPECT_THAT(ProbeLog::Take(), IsEmpty());
    Frames(1);
    EXPECT_THAT(ProbeLog::Take(), ElementsAre("play A 0.5", "frame A 0.25"));
    Frames(1);  // S starts and ends within the frame, and still gets its frame
    EXPECT_THAT(ProbeLog::Take(),
                ElementsAre("play S 0.625", "frame S 0.25", "pause S 0.6875", "frame A 0.25"));
    Frames(1);  // A meets B: the one ends before the other starts
    EXPECT_THAT(ProbeLog::Take(), ElementsAre("pause A 1", "play B 1", "frame B 0.25"));
    Frames(4);
    EXPECT_THAT(ProbeLog::Take(),
                ElementsAre("frame B 0.25", "frame B 0.25", "frame B 0.25", "frame B 0.25"));

    // Hold: the last frame stays, B with it, and nothing more is called.
    Frames(3);
    EXPECT_THAT(ProbeLog::Take(), IsEmpty());
    EXPECT_EQ(player.Time(), 2);
    EXPECT_EQ(player.State(), TimelineState::Playing);

    player.Stop();
    EXPECT_THAT(ProbeLog::Take(), ElementsAre("pause B 2", "stop A", "stop S", "stop B"));
    EXPECT_EQ(player.State(), TimelineState::Stopped);
    EXPECT_EQ(player.Time(), 0);
    player.Play();  // a new graph, with new clip behaviours
    EXPECT_THAT(ProbeLog::Take(), ElementsAre("start A", "start S", "start B"));
}

TEST_F(TimelinePlayerTest, TheWrapModeDecidesWhatTheEndDoes) {
    const struct {
        TimelineWrapMode Mode;
        Calls AtTheEnd;  // the frame that reaches the end and the one after it
        TimelineState State;
        double Time;
    } cases[] = {
        {TimelineWrapMode::Hold, {"frame B 0.25"}, TimelineState::Playing, 1},
        {TimelineWrapMode::None, {"pause B 1", "stop A", "stop B"}, TimelineState::Stopped, 0},
        // The same clip behaviours play the next pass: the graph is not built again.
        {TimelineWrapMode::Loop,
         {"pause B 1", "play A 0", "frame A 0.25", "frame A 0.25"},
         TimelineState::Playing,
         0.25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(EnumInfoOf<TimelineWrapMode>().Find(int64_t(c.Mode))->Name);
        TimelinePlayer& player = AddPlayer(
            scene, Probes(1, {Probe("A", 0, 0.5), Probe("B", 0.5, 0.5)}), {.WrapMode = c.Mode});
        Frames(3);
        EXPECT_THAT(ProbeLog::Take(),
                    ElementsAre("start A", "start B", "play A 0", "frame A 0.25", "pause A 0.5",
                                "play B 0.5", "frame B 0.25", "frame B 0.25"));
        Frames(2);
        EXPECT_EQ(ProbeLog::Take(), c.AtTheEnd);
        EXPECT_EQ(player.State(), c.State);
        EXPECT_EQ(player.Time(), c.Time);
        scene.Destroy(player.Object());
        ProbeLog::Reset();
    }
}

TEST_F(TimelinePlayerTest, ASeekPausesTheClipsItLeavesAndPlaysThoseItLandsIn) {
    TimelinePlayer& player = AddPlayer(scene, Probes(3, {Probe("A", 0, 1), Probe("B", 2, 1)}));
    Frames(1);
    EXPECT_THAT(ProbeLog::Take(), ElementsAre("start A", "start B", "play A 0", "frame A 0.25"));

    // Seen at once, acted on in the next Timeline phase, which then moves on from there.
    player.SetTime(2.25);
    EXPECT_EQ(player.Time(), 2.25);
    EXPECT_THAT(ProbeLog::Take(), IsEmpty());
    Frames(1);
    EXPECT_THAT(ProbeLog::Take(), ElementsAre("pause A 2.25", "play B 2.25", "frame B 0.25"));
    EXPECT_EQ(player.Time(), 2.5);

    // A paused player seeks without a word and lands when it plays on; B, paused already, is
    // not paused twice.
    player.Pause();
    player.SetTime(0.5);
    Frames(2);
    EXPECT_EQ(player.Time(), 0.5);
    player.Resume();
    Frames(1);
    EXPECT_THAT(ProbeLog::Take(), ElementsAre("pause B 2.5", "play A 0.5", "frame A 0.25"));

    player.SetTime(99);  // clamped to the end
    EXPECT_EQ(player.Time(), 3);
}

TEST_F(TimelinePlayerTest, PausingHoldsThePlayheadAndTheClipsOnScaledTime) {
    TimelinePlayer& player = AddPlayer(scene, Probes(4, {Probe("A", 0, 4)}));
    Frames(1);
    ProbeLog::Take();

    player.Pause();
    EXPECT_THAT(ProbeLog::Take(), ElementsAre("pause A 0.25"));
    Frames(2);
    EXPECT_EQ(player.Time(), 0.25);
    player.Resume();
    player.Resume();
    player.Play();  // playing already: nothing
    EXPECT_THAT(ProbeLog::Take(), ElementsAre("play A 0.25"));

    // The playhead runs on the scene's scaled time; a time scale of 0 holds it, calls and all.
    const struct {
        float Scale;
        Calls Frame;
        double Time;
    } steps[] = {{1, {"frame A 0.25"}, 0.5},
                 {0.5f, {"frame A 0.125"}, 0.625},
                 {0, {}, 0.625},
                 {1, {"frame A 0.25"}, 0.875}};
    for (const auto& step : steps) {
        scene.GetTime().SetTimeScale(step.Scale);
        Frames(1);
        EXPECT_EQ(ProbeLog::Take(), step.Frame) << "time scale " << step.Scale;
        EXPECT_EQ(player.Time(), step.Time) << "time scale " << step.Scale;
    }
}

TEST_F(TimelinePlayerTest, ADestroyedPlayerEndsItsClipsCallsEvenFromInsideOne) {
    // From outside: the clips pause and the graph ends within the destroy.
    TimelinePlayer& first = AddPlayer(scene, Probes(2, {Probe("A", 0, 2), Probe("B", 0, 2)}));
    Frames(1);
    ProbeLog::Take();
    scene.Destroy(first.Object());
    EXPECT_THAT(ProbeLog::Take(), ElementsAre("pause A 0.25", "pause B 0.25", "stop A", "stop B"));
    Frames(2);
    EXPECT_THAT(ProbeLog::Take(), IsEmpty());

    // From a clip's own frame: B, next in line, hears nothing more.
    TimelinePlayer& second = AddPlayer(scene, Probes(2, {Probe("A", 0, 2), Probe("B", 0, 2)}));
    Frames(1);
    ProbeLog::Take();
    ProbeLog::OnCall() = [&](std::string_view call, const std::string& label, const ClipFrame&) {
        if (call == "frame" && label == "A") scene.Destroy(second.Object());
    };
    Frames(2);
    EXPECT_THAT(ProbeLog::Take(),
                ElementsAre("frame A 0.25", "pause A 0.5", "pause B 0.5", "stop A", "stop B"));
}

TEST_F(TimelinePlayerTest, AClipThatThrowsIsReportedAndTheTimelinePlaysOn) {
    AddPlayer(scene, Probes(2, {Probe("A", 0, 2)}));
    ProbeLog::OnCall() = [](std::string_view call, const std::string&, const ClipFrame&) {
        if (call == "play") throw std::runtime_error("boom");
    };
    Frames(2);
    EXPECT_THAT(ProbeLog::Take(),
                ElementsAre("start A", "play A 0", "frame A 0.25", "frame A 0.25"));
    EXPECT_THAT(log.Messages({LogKind::Exception}),
                ElementsAre("OnClipPlay of the clip ProbeClip at 0 s on the track 'Probes' of a "
                            "timeline made in code of TimelinePlayer on 'Director' threw: boom"));
}

TEST_F(TimelinePlayerTest, ANewTimelineStartsAtZeroInTheStateThePlayerWasIn) {
    std::shared_ptr<Timeline> first = Probes(2, {Probe("A", 0, 2)});
    std::shared_ptr<Timeline> second = Probes(2, {Probe("C", 0, 1)});
    TimelinePlayer& player = AddPlayer(scene, first);
    Frames(2);
    ProbeLog::Take();

    player.SetAsset(second);
    EXPECT_THAT(ProbeLog::Take(), ElementsAre("pause A 0.5", "stop A", "start C"));
    EXPECT_EQ(player.State(), TimelineState::Playing);
    EXPECT_EQ(player.Time(), 0);
    EXPECT_EQ(player.CurrentAsset(), second);
    Frames(1);
    EXPECT_THAT(ProbeLog::Take(), ElementsAre("play C 0", "frame C 0.25"));

    player.Pause();
    player.SetAsset(first);
    EXPECT_THAT(ProbeLog::Take(), ElementsAre("pause C 0.25", "stop C", "start A"));
    Frames(1);
    EXPECT_EQ(player.State(), TimelineState::Paused);
    EXPECT_THAT(ProbeLog::Take(), IsEmpty());
    player.Resume();
    Frames(1);
    EXPECT_THAT(ProbeLog::Take(), ElementsAre("play A 0", "frame A 0.25"));

    player.Stop();
    ProbeLog::Take();
    player.SetAsset(second);  // a stopped player stays stopped
    EXPECT_THAT(ProbeLog::Take(), IsEmpty());
    EXPECT_EQ(player.State(), TimelineState::Stopped);
    EXPECT_EQ(player.Duration(), 2);
}

TEST_F(TimelinePlayerTest, PlayOnAwakeAndAPlayerWithoutATimeline) {
    TimelinePlayer& waiting =
        AddPlayer(scene, Probes(2, {Probe("A", 0, 2)}), {.PlayOnAwake = false});
    Frames(2);
    EXPECT_THAT(ProbeLog::Take(), IsEmpty());
    EXPECT_EQ(waiting.State(), TimelineState::Stopped);
    waiting.Resume();  // from stopped: as Play
    Frames(1);
    EXPECT_THAT(ProbeLog::Take(), ElementsAre("start A", "play A 0", "frame A 0.25"));

    TimelinePlayer& empty = AddPlayer(scene, nullptr, {.Name = "Empty"});
    empty.Play();
    EXPECT_EQ(empty.State(), TimelineState::Stopped);
    EXPECT_EQ(empty.Duration(), 0);
    EXPECT_THAT(log.Messages({LogKind::Warning}),
                ElementsAre("TimelinePlayer on 'Empty' has no timeline to play"));
}

TEST_F(TimelinePlayerTest, ExposedReferencesResolveThroughThePlayerEachTimeTheyAreUsed) {
    TimelinePlayer& player =
        AddPlayer(scene, Probes(4, {Probe("A", 0, 4, R"(, "Target": "Thing")")}));
    SceneObject& x = scene.CreateObject("X");
    SceneObject& y = scene.CreateObject("Y");
    SceneObject& z = scene.CreateObject("Z");
    auto& behaviourOfZ = z.AddBehaviour<SignalReceiver>();
    ProbeLog::Take();

    player.SetReference("Thing", &x);
    Frames(1);
    player.SetReference("Thing", &y);
    Frames(1);
    scene.Destroy(y);
    Frames(1);
    player.SetReference("Thing", SceneEntityRef(&behaviourOfZ));  // a behaviour: its object
    Frames(1);
    player.ClearReference("Thing");
    Frames(2);
    EXPECT_THAT(ProbeLog::Take(), ElementsAre("play A 0", "frame A 0.25 -> X", "frame A 0.25 -> Y",
                                              "frame A 0.25 -> none", "frame A 0.25 -> Z",
                                              "frame A 0.25 -> none", "frame A 0.25 -> none"));
    // A name the player does not hold is said once, not every frame.
    EXPECT_THAT(log.Errors(),
                ElementsAre("TimelinePlayer on 'Director': a clip of a timeline made in code uses "
                            "the exposed reference 'Thing', which the player does not hold (it "
                            "holds none)"));
}

}  // namespace
}  // namespace stage::testing
