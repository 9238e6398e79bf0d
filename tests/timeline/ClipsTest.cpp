/*
 * Checks how custom clips act on the world as a timeline's playhead enters, crosses and leaves
 * them: effect bursts, sprite and animator playback, dialogue, tweens, and the signals and
 * transcript records around them. Each test builds a timeline from JSON, plays it through the
 * fixture, advances a counted number of frames and looks at the state reached. A frame is 0.25 s
 * unless the test passes another step, so frame counts translate directly into playhead times.
 * Tests that loop over cases destroy the player after each one, because the scene, the log and the
 * other fixture objects are shared between cases.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "engine/timeline/SignalReceiver.h"
#include "game/Transcript.h"
#include "tests/timeline/TimelineWorld.h"
#include "timeline/PAPlayAnimation.h"
#include "timeline/PATriggerNovels.h"
#include "timeline/PlayTweenClip.h"
#include "timeline/TimeLineReceiver.h"

namespace timelinetest {
namespace {

using stage::TimelineState;

// A timeline of `duration` seconds with one custom track "Clips" holding `clips`.
std::string Clips(double duration, std::string_view clips) {
    // `clips` goes into the array verbatim, so several clips must come already separated by
    // commas.
    return stage::Str(R"({"$type": "Timeline", "Duration": )", duration,
                      R"(, "Tracks": [{"$type": "CustomTrack", "Name": "Clips", "Clips": [)", clips,
                      "]}]}");
}

// A dialogue clip of one line that takes `seconds`.
std::string Dialogue(double start, double duration, std::string_view text, double seconds) {
    // `text` is not escaped, so it must hold no quotes or backslashes. `duration` is the clip's
    // length on the timeline and `seconds` the line's own; the tests set them apart to make one
    // outlast the other.
    return stage::Str(R"({"$type": "PATriggerNovels", "Start": )", start, R"(, "Duration": )",
                      duration, R"(, "Data": {"Contents": [{"$type": "DialogueContent", "Str": ")",
                      text, R"(", "LeaveWait": )", seconds, "}]}}");
}

class ClipsTest : public TimelineWorld {};

TEST_F(ClipsTest, BurstsFireOnceTheTimeSinceTheLastPassesTheInterval) {
    struct Case {
        float interval;
        std::vector<int> frames;
    };
    // Frames of 0.25 s from the clip's start; the sum must pass the interval, not reach it.
    const Case cases[] = {
        {0.5f, {3, 5, 7}},
        {0.25f, {2, 3, 4, 5, 6, 7, 8}},
        {0, {1, 2, 3, 4, 5, 6, 7, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.interval);
        // The list still holds the sparks of earlier cases, so this case is measured by the
        // difference.
        const size_t before = fx->CacheList().size();
        stage::TimelinePlayer& player = Play(Clips(
            10, stage::Str(R"({"$type": "PAPlayAnimation", "Start": 0, "Duration": 10, "PB": )",
                           R"({"FxEmission": "LampFx", "IntervalTime": )", c.interval, "}}")));
        std::vector<int> bursts;
        for (int frame = 1; frame <= 8; ++frame) {
            const size_t sparks = fx->CacheList().size();
            Frames(1);
            if (fx->CacheList().size() > sparks) bursts.push_back(frame);
        }
        EXPECT_EQ(bursts, c.frames);
        // The loop above notes only that a frame added something; the total shows that no burst
        // added two.
        EXPECT_EQ(fx->CacheList().size() - before, c.frames.size()) << "one spark a burst";
        scene.Destroy(player.Object());
    }
    EXPECT_THAT(log.Errors(), testing::IsEmpty());
}

TEST_F(ClipsTest, TheFirstFrameAfterAPauseFiresABurst) {
    stage::TimelinePlayer& player =
        Play(Clips(10, R"({"$type": "PAPlayAnimation", "Start": 0, "Duration": 10,
                "PB": {"FxEmission": "LampFx", "IntervalTime": 2}})"));
    // Half a second is far below the 2 s interval, so the burst after Resume cannot come from the
    // normal count.
    Frames(2);
    ASSERT_EQ(fx->CacheList().size(), 0u);
    player.Pause();
    Frames(2);
    EXPECT_EQ(fx->CacheList().size(), 0u) << "a paused clip fires nothing";
    player.Resume();
    Frames(1);
    EXPECT_EQ(fx->CacheList().size(), 1u);
    Frames(1);
    EXPECT_EQ(fx->CacheList().size(), 1u) << "and then waits its interval again";
}

TEST_F(ClipsTest, AnimSpeedZeroPlaysAtSpeedOne) {
    // The frame Wave has reached after one second, at each speed.
    std::vector<int> reached;
    for (float speed : {1.0f, 0.0f, 2.0f}) {
        stage::TimelinePlayer& player = Play(Clips(
            10, stage::Str(R"({"$type": "PAPlayAnimation", "Start": 0, "Duration": 10, "PB": )",
                           R"({"SpriteAnim": "Mira", "SpriteAnimName": "Wave", "AnimSpeed": )",
                           speed, "}}")));
        // Twenty steps of 0.05 s make the one second.
        Frames(20, 0.05);
        ASSERT_EQ(sprite->CurrentAnimation()->Key, "Wave");
        reached.push_back(sprite->FrameIndex());
        scene.Destroy(player.Object());
        ASSERT_EQ(sprite->CurrentAnimation()->Key, "Idle") << "the clip left it";
    }
    // Without this, an animation that never moved would pass the equality below as 0 == 0.
    EXPECT_GT(reached[0], 0);
    EXPECT_EQ(reached[1], reached[0]);
    EXPECT_GT(reached[2], reached[0]);
}

TEST_F(ClipsTest, SpriteClipsPlayOrFreezeAndLetGoWhenThePlayheadLeaves) {
    // The first clip covers 0 to 2 s and the second 3 to 4 s. The checks fall inside each clip and
    // in the gap after it, so both the taking and the letting go of the sprite are seen.
    Play(Clips(5, R"({"$type": "PAPlayAnimation", "Start": 0, "Duration": 2,
                      "PB": {"SpriteAnim": "Mira", "SpriteAnimName": "Wave", "IsLoop": true}},
                     {"$type": "PAPlayAnimation", "Start": 3, "Duration": 1,
                      "PB": {"SpriteAnim": "Mira", "IsPause": true}})"));
    Frames(4);  // 1 s
    EXPECT_EQ(sprite->CurrentAnimation()->Key, "Wave");
    EXPECT_FALSE(sprite->IsPaused());
    Frames(5);  // 2.25 s
    EXPECT_EQ(sprite->CurrentAnimation()->Key, "Idle") << "back to its default animation";

    Frames(4);  // 3.25 s
    EXPECT_TRUE(sprite->IsPaused()) << "frozen for the clip's whole length";
    // The index is taken inside the freeze and compared half a second later, since the paused flag
    // alone would not show that the picture stood still.
    const int frozen = sprite->FrameIndex();
    Frames(2);  // 3.75 s
    EXPECT_TRUE(sprite->IsPaused());
    EXPECT_EQ(sprite->FrameIndex(), frozen);
    Frames(2);  // 4.25 s
    EXPECT_FALSE(sprite->IsPaused()) << "released when the playhead leaves the clip";
    EXPECT_EQ(sprite->CurrentAnimation()->Key, "Idle");
}

TEST_F(ClipsTest, AnimatorClipsPlayTheirStateOnceAndSetTheParameterEveryFrame) {
    std::vector<stage::DataError> errors;
    auto controller = stage::ConfigAssets::Parse<stage::AnimatorController>(
        R"({"$type": "AnimatorController", "Parameters": [{"Name": "Level", "Type": "Int"}],
            "States": [{"Name": "Off"},
                       {"Name": "Glow", "Clip": {"Tracks": [{"Property": "Position",
                         "Keys": [{"Time": 0, "Value": [0, 0, 0]}, {"Time": 4, "Value": [4, 0, 0]}]}]}}]})",
        "controller.json", errors);
    ASSERT_TRUE(controller && errors.empty());
    auto& animator = scene.CreateObject("LampAnimator").AddBehaviour<stage::Animator>();
    animator.SetController(controller);

    struct Case {
        const char* state;
        const char* playing;
    };
    // "Nope" is not among the controller's states, so the animator stays in "Off" and the clip
    // logs a single error over its five frames.
    for (const Case& c : {Case{"Glow", "Glow"}, Case{"Nope", "Off"}}) {
        SCOPED_TRACE(c.state);
        log.Clear();
        // Both cases start from "Off" and 0, so that nothing left by the "Glow" case can satisfy
        // the second.
        animator.Play("Off");
        animator.SetInteger("Level", 0);
        stage::TimelinePlayer& player = Play(
            Clips(4, stage::Str(R"({"$type": "PAPlayAnimation", "Start": 0, "Duration": 4, "PB": )",
                                R"({"Anim": "LampAnimator", "AnimName": ")", c.state,
                                R"(", "AnimParamName": "Level", "AnimParamValue": 2}})")));
        // The clip knows its animator only by the name in "Anim"; this ties that name to the
        // object, and must come before the first frame.
        player.SetReference("LampAnimator", &animator);
        Frames(1);
        // Undoes the value the clip set in its first frame. A clip that set it only on entry would
        // leave 0 here, not 2.
        animator.SetInteger("Level", 0);
        Frames(4);
        EXPECT_EQ(animator.CurrentState(), c.playing);
        EXPECT_EQ(animator.GetInteger("Level"), 2) << "set again every frame";
        // "Glow" lasts 4 s, so five frames take it to roughly 0.3 of its length. Restarted in each
        // frame, it would stay at or below one frame's share, 0.25 / 4 = 0.06.
        if (c.playing == std::string("Glow"))
            EXPECT_GT(animator.NormalizedTime(), 0.2f) << "not started over every frame";
        else
            EXPECT_EQ(log.Errors().size(), 1u) << log.All();
        scene.Destroy(player.Object());
    }
}

TEST_F(ClipsTest, ADialogueLongerThanItsClipHoldsTheTimelineAtTheClipsEnd) {
    // 2 s of clip from 1 s, 10 s of dialogue.
    stage::TimelinePlayer& player = Play(Clips(6, Dialogue(1, 2, "Long", 10)));
    Frames(4);
    EXPECT_THAT(Lines(), testing::ElementsAre("Long"));
    EXPECT_EQ(player.State(), TimelineState::Playing) << "the timeline runs beside the dialogue";
    Frames(8);  // 3 s
    EXPECT_EQ(player.State(), TimelineState::Paused);
    EXPECT_DOUBLE_EQ(player.Time(), 3);
    EXPECT_FALSE(runner->IsPlayableOver) << "a held timeline is not at a pause signal";

    // The dialogue started at 1 s and ends at 11 s; the timeline goes on from 3 s then.
    Frames(31);  // 10.75 s
    EXPECT_EQ(player.State(), TimelineState::Paused);
    EXPECT_DOUBLE_EQ(player.Time(), 3);
    Frames(1);  // 11 s
    EXPECT_EQ(player.State(), TimelineState::Playing);
    // The timeline moves in the very frame the dialogue ends, so no extra frame is lost.
    EXPECT_DOUBLE_EQ(player.Time(), 3.25);
    Frames(8);
    EXPECT_DOUBLE_EQ(player.Time(), 5.25);
    EXPECT_THAT(Lines(), testing::ElementsAre("Long")) << "a clip plays once per build";
}

TEST_F(ClipsTest, ADialogueThatEndsFirstNeverHoldsTheTimeline) {
    // The line is over at 2 s and the clip at 3 s. The state is checked after each frame, because
    // a hold of a single frame would be missed by a check at the end.
    stage::TimelinePlayer& player = Play(Clips(6, Dialogue(1, 2, "Short", 1)));
    for (int i = 0; i < 20; ++i) {
        Frames(1);
        ASSERT_EQ(player.State(), TimelineState::Playing) << "frame " << i + 1;
    }
    EXPECT_DOUBLE_EQ(player.Time(), 5);
}

TEST_F(ClipsTest, ALaterDialogueClipStopsTheEarlierOneWhichThenHoldsNothing) {
    struct Case {
        const char* what;
        double firstEnd;
        double secondStart;
    };
    // The first clip's 10 s of lines are cut short by the second clip.
    const Case cases[] = {
        {"the first ends well after", 5, 2},
        {"the first ends in the frame the second starts", 2.1, 2.05},
    };
    int pauses = 0;
    // The watcher counts pauses as they happen, which also catches one that is over before the
    // frames end.
    stage::TimelineSystem::Of(scene).Watch.StateChanged = [&](const stage::TimelinePlayer&,
                                                              TimelineState state, double) {
        if (state == TimelineState::Paused) ++pauses;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Lines().clear();
        stage::TimelinePlayer& player =
            Play(Clips(8, stage::Str(Dialogue(1, c.firstEnd - 1, "First", 10), ",",
                                     Dialogue(c.secondStart, 0.5, "Second", 0.25))));
        Frames(28);
        EXPECT_EQ(pauses, 0);
        // 28 frames of 0.25 s are exactly 7 s, so the playhead lost no time to a hold.
        EXPECT_DOUBLE_EQ(player.Time(), 7);
        EXPECT_THAT(Lines(), testing::ElementsAre("First", "Second"));
        EXPECT_FALSE(runner->TimeLineCoroutine.IsRunning());
        scene.Destroy(player.Object());
    }
}

TEST_F(ClipsTest, AHeldTimelineGoesOnWhenItsDialogueIsStopped) {
    enum class How { ByItsHandle, WithTheRunner };
    for (How how : {How::ByItsHandle, How::WithTheRunner}) {
        SCOPED_TRACE(int(how));
        stage::TimelinePlayer& player = Play(Clips(6, Dialogue(1, 2, "Long", 10)));
        // Sixteen frames are 4 s, one second into the hold; the dialogue would otherwise keep it
        // until 11 s.
        Frames(16);
        ASSERT_EQ(player.State(), TimelineState::Paused);
        ASSERT_DOUBLE_EQ(player.Time(), 3);
        if (how == How::ByItsHandle)
            runner->TimeLineCoroutine.Stop();
        else
            scene.Destroy(runner->Object());
        Frames(1);
        EXPECT_EQ(player.State(), TimelineState::Playing);
        // The frame before only has to bring the state back to Playing; this one must move the
        // time past 3 s.
        Frames(1);
        EXPECT_GT(player.Time(), 3);
        scene.Destroy(player.Object());
        // In the second case the manager went with its object, which leaves `runner` pointing at
        // nothing usable, so a new one takes its place.
        if (!NovelsManager::Instance())
            runner = &scene.CreateObject("NovelsManager").AddBehaviour<NovelsManager>();
    }
}

TEST_F(ClipsTest, TimeLineReceiverPausesTheStorysTimelineThroughTheRunner) {
    stage::SceneObject& receiverObject = scene.CreateObject("Receiver");
    // The marker's signal reaches the SignalReceiver, whose "Pause" reaction calls OnCallPause on
    // the receiver by name, and that pauses the timeline through the runner.
    auto& receiver = receiverObject.AddBehaviour<TimeLineReceiver>();
    receiverObject.AddBehaviour<stage::SignalReceiver>().Add(
        "Pause", std::make_shared<stage::CallMethodReaction>(&receiver, "OnCallPause"));
    stage::TimelinePlayer& player = Play(R"({"$type": "Timeline", "Duration": 4, "Tracks": [
        {"$type": "SignalTrack", "Name": "Scene", "Markers": [{"Time": 2, "Signal": "Pause"}]}]})");
    // Twelve frames would reach 3 s, so a time of 2 shows that the timeline stopped at the marker.
    // IsPlayableOver is true here, unlike in a hold by a dialogue.
    Frames(12);
    EXPECT_TRUE(runner->IsPlayableOver);
    EXPECT_EQ(player.State(), TimelineState::Paused);
    EXPECT_DOUBLE_EQ(player.Time(), 2);
    EXPECT_THAT(log.Messages(), testing::IsEmpty());
}

TEST_F(ClipsTest, TweenClipsPlayAndKillTheTweenAnimation) {
    // Started at 1 s, a 10 s tween would still be running at 3.5 s, so when it no longer plays
    // there, the second clip, which leaves out IsActive, has killed it.
    tween->Duration = 10;
    Play(Clips(5, R"({"$type": "PlayTweenClip", "Start": 1, "Duration": 1,
                      "Temp": {"TweenAnim": "BoatTween", "IsActive": true}},
                     {"$type": "PlayTweenClip", "Start": 3, "Duration": 1,
                      "Temp": {"TweenAnim": "BoatTween"}})"));
    Frames(2);
    EXPECT_FALSE(tween->IsPlaying());
    Frames(4);  // 1.5 s
    EXPECT_TRUE(tween->IsPlaying());
    Frames(8);  // 3.5 s
    EXPECT_FALSE(tween->IsPlaying());
    const float x = tween->Object().GetTransform().Position().x;
    EXPECT_GT(x, 0);
    EXPECT_LT(x, 5) << "killed where it stood";
    EXPECT_THAT(log.Messages(), testing::IsEmpty());
}

TEST_F(ClipsTest, ATweenClipWhoseTweenDoesNotResolveSaysSoOnceAndDoesNothing) {
    for (const char* name : {"Mira", ""}) {
        SCOPED_TRACE(name);
        log.Clear();
        stage::TimelinePlayer& player = Play(
            Clips(1, stage::Str(R"({"$type": "PlayTweenClip", "Start": 0, "Duration": 1,)",
                                R"( "Temp": {"TweenAnim": ")", name, R"(", "IsActive": true}})")),
            true, stage::TimelineWrapMode::Loop);
        // The loop brings the playhead into the clip again on later passes, yet the error must
        // come once for the build and not once a pass.
        Frames(10);  // two and a half passes
        EXPECT_EQ(log.Errors().size(), 1u) << log.All();
        // The message has to tell the author which clip is meant, by its start time and its track.
        EXPECT_EQ(log.Mentioning("PlayTweenClip at 0 s on the track 'Clips'"), 1) << log.All();
        EXPECT_FALSE(tween->IsPlaying());
        scene.Destroy(player.Object());
    }
}

TEST_F(ClipsTest, TheTranscriptRecordsWhatTheStorysTimelinesDo) {
    auto out = std::make_unique<std::ostringstream>();
    // The stream moves into the Transcript, so this reference is valid only as long as the scene
    // keeps that system.
    std::ostringstream& written = *out;
    scene.AddSystem<Transcript>(scene, std::move(out));
    stage::TimelinePlayer& player = Play(R"({"$type": "Timeline", "Duration": 2, "Tracks": [
        {"$type": "SignalTrack", "Name": "Story", "Markers": [{"Time": 1, "Signal": "Pause"}]}]})");
    // 1.5 s of frames, of which the timeline uses 1 s before the signal holds it. The six after
    // ContineTimeLine exceed the 1 s left, so the last record stands at the duration, 2.000.
    Frames(6);
    runner->ContineTimeLine();
    Frames(6);
    player.Stop();

    std::vector<std::string> events;
    std::istringstream lines(written.str());
    for (std::string line; std::getline(lines, line);)
        events.push_back(line.substr(line.find("\"event\"")));
    // The order matters as well as the content: the signal is recorded before the pause it brings
    // about.
    EXPECT_THAT(events,
                testing::ElementsAre(R"("event":"timeline","state":"played","at":0.000})",
                                     R"("event":"signal","name":"Pause"})",
                                     R"("event":"timeline","state":"paused","at":1.000})",
                                     R"("event":"timeline","state":"played","at":1.000})",
                                     R"("event":"timeline","state":"stopped","at":2.000})"));
}

}  // namespace
}  // namespace timelinetest
