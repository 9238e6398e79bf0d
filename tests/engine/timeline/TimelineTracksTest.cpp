/*
 * Runs whole timelines in a real scene and checks what activation, animation, audio and signal
 * tracks do to the objects they drive. A test makes a timeline from JSON or in code, passes it to
 * AddPlayer, usually with bindings keyed by track name, advances the scene in fixed steps and
 * reads the objects' state. Frame count times step gives the playhead's time, so counts, clip
 * times and expected values must change together. Two small behaviours record enable hooks and
 * count signal reactions, and the fixture's log and observer list catch what the objects
 * themselves do not show.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/audio/Audio.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/data/Config.h"
#include "engine/timeline/BehaviourMethods.h"
#include "engine/timeline/SignalReceiver.h"
#include "engine/timeline/TimelinePlayer.h"
#include "tests/engine/audio/AudioTestSupport.h"
#include "tests/engine/timeline/ProbeClip.h"
#include "tests/support/LogCapture.h"

namespace stage::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Exact in binary, so four frames put the playhead on 1 s precisely, and tests may place clip
// edges and markers on frame times.
constexpr double kTracksFrame = 0.25;

// Writes its object's enabled and disabled hooks, to show that an object is not toggled.
class ActivityProbe : public Behaviour {
    STAGE_BEHAVIOUR(ActivityProbe, Behaviour)
public:
    std::vector<std::string> Hooks;

protected:
    void OnEnable() override { Hooks.push_back("enable"); }
    void OnDisable() override { Hooks.push_back("disable"); }
};

// What signal reactions call.
class SignalCounter : public Behaviour {
    STAGE_BEHAVIOUR(SignalCounter, Behaviour)
public:
    int Count = 0;
    // Left unset where a test only counts, so PausePlayer checks it before use.
    Ref<TimelinePlayer> Player;
    void Counted() { ++Count; }
    void PausePlayer() {
        ++Count;
        if (TimelinePlayer* player = Player.get()) player->Pause();
    }
};
// Registration is what lets a CallMethodReaction find the method by its name. The last test's
// expected message lists the registered names, so a method added here changes that text too.
STAGE_METHOD(SignalCounter, Counted);
STAGE_METHOD(SignalCounter, PausePlayer);

class TimelineTracksTest : public ::testing::Test {
protected:
    // ProbeLog is reached through static calls and so outlasts a test. Both ends reset it: the
    // destructor's body runs before the scene is destroyed, and anything logged during that
    // teardown is cleared here by the next test.
    TimelineTracksTest() { ProbeLog::Reset(); }
    ~TimelineTracksTest() override { ProbeLog::Reset(); }

    void Frames(int count, double delta = kTracksFrame) {
        for (int i = 0; i < count; ++i)
            scene.Frame(delta);
    }
    // Gives the object a receiver that answers the signal by calling the named method on the
    // counter. The name is not checked here: an unregistered one shows up only when the signal is
    // received, which the last test relies on.
    SignalReceiver& ReceiverOn(SceneObject& object, const std::string& signal,
                               SignalCounter& counter, const char* method) {
        auto& receiver = object.AddBehaviour<SignalReceiver>();
        receiver.Add(signal, std::make_shared<CallMethodReaction>(&counter, method));
        return receiver;
    }

    testsupport::LogCapture log;
    // What the system's observer saw; before the scene, whose last stops it hears.
    std::vector<std::string> seen;
    // Last member, hence destroyed first: log and seen are still alive while it goes down, and
    // observers that captured the fixture can still write to them.
    Scene scene;
};

TEST_F(TimelineTracksTest, AnActivationTrackKeepsItsObjectActiveWhileAClipHoldsThePlayhead) {
    SceneObject& lamp = scene.CreateObject("Lamp");
    auto& hooks = lamp.AddBehaviour<ActivityProbe>();
    // Drops any hook that adding the behaviour to an active object ran, so the list holds only
    // what the timeline causes.
    hooks.Hooks.clear();
    // Two clips that meet: the object stays on across the meeting point.
    auto timeline = ParseTimeline(R"({"$type": "Timeline", "Duration": 3, "Tracks": [
        {"$type": "ActivationTrack", "Name": "Lamp",
         "Clips": [{"Start": 1, "Duration": 1}, {"Start": 2, "Duration": 0.5}]}]})");
    AddPlayer(scene, timeline, {.Bindings = {{"Lamp", &lamp}}});

    // The checks fall at 0.25, 1, 2, 2.5 and 3 s: before the clips, on the first start, on the
    // meeting point, on the last end and at the timeline's end. A clip thus includes its start but
    // not its end.
    const struct {
        int Frames;
        bool Active;
    } steps[] = {{1, false}, {3, true}, {4, true}, {2, false}, {2, false}};
    double time = 0;
    for (const auto& step : steps) {
        Frames(step.Frames);
        time += step.Frames * kTracksFrame;
        EXPECT_EQ(lamp.ActiveSelf(), step.Active) << "at " << time << " s";
    }
    // One disable as the timeline takes over, one enable at 1 s and one disable at 2.5 s. Toggling
    // at the 2 s meeting point would add another pair.
    EXPECT_THAT(hooks.Hooks, ElementsAre("disable", "enable", "disable"));

    // What a stop leaves, for an object inactive before the player started and active when it
    // stops.
    const struct {
        ActivationPostPlayback After;
        bool Active;
    } cases[] = {{ActivationPostPlayback::LeaveAsIs, true},
                 {ActivationPostPlayback::Active, true},
                 {ActivationPostPlayback::Inactive, false},
                 {ActivationPostPlayback::Revert, false}};
    for (const auto& c : cases) {
        SceneObject& door = scene.CreateObject("Door");
        door.SetActive(false);
        // Track and timeline are copied so that each case sets PostPlayback on its own track.
        // Changing the shared one would also alter the timeline the lamp's player still holds.
        auto track = std::make_shared<ActivationTrack>(
            static_cast<const ActivationTrack&>(*timeline->Tracks[0]));
        track->PostPlayback = c.After;
        auto own = std::make_shared<Timeline>(*timeline);
        own->Tracks = {track};
        // The copied track is still named Lamp, and bindings go by track name, so that key now
        // drives the door.
        TimelinePlayer& player = AddPlayer(scene, own, {.Bindings = {{"Lamp", &door}}});
        // Six frames reach 1.5 s, inside the first clip. The assertion below makes sure the door
        // is on, since otherwise the cases expecting it off would prove nothing.
        Frames(6);
        ASSERT_TRUE(door.ActiveSelf());
        player.Stop();
        EXPECT_EQ(door.ActiveSelf(), c.Active)
            << EnumInfoOf<ActivationPostPlayback>().Find(int64_t(c.After))->Name;
    }
}

TEST_F(TimelineTracksTest, AnAnimationTrackMovesByKeysAndPlaysAnimatorStates) {
    SceneObject& hero = scene.CreateObject("Hero");
    SceneObject& arm = scene.CreateObject("Arm", &hero);
    auto& animator = hero.AddBehaviour<Animator>();
    std::vector<DataError> errors;
    animator.SetController(ConfigAssets::Parse<AnimatorController>(
        R"({"$type": "AnimatorController", "States": [{"Name": "Idle"}, {"Name": "Wave"}]})",
        "controller.json", errors));
    // Becomes the start value of the scale track, whose first key is empty.
    arm.GetTransform().SetLocalScale({2, 2, 2});

    // Keys count from the clip's start; a first key without a value starts from where the
    // object stands when the playhead enters.
    auto timeline = ParseTimeline(R"({"$type": "Timeline", "Duration": 4, "Tracks": [
        {"$type": "AnimationTrack", "Name": "Hero", "Clips": [
          {"Start": 0, "Duration": 2, "Clip": {"Tracks": [
            {"Property": "Position", "Keys": [{"Time": 0, "Value": [1, 0, 0]},
                                              {"Time": 2, "Value": [5, 0, 0]}]},
            {"Path": "Arm", "Property": "Scale", "Keys": [{"Time": 0, "Value": []},
                                                          {"Time": 1, "Value": [1, 1, 1]}]}]}},
          {"Start": 2, "Duration": 1, "State": "Wave"}]}]})");
    TimelinePlayer& player = AddPlayer(scene, timeline, {.Bindings = {{"Hero", &hero}}});

    // At 0.5 s the position is a quarter of the way from 1 to 5, which is 2, and the scale is
    // halfway from 2 to 1, which is 1.5.
    Frames(2);
    EXPECT_FLOAT_EQ(hero.GetTransform().LocalPosition().x, 2);
    EXPECT_FLOAT_EQ(arm.GetTransform().LocalScale().x, 1.5f);
    // Eight frames make 2 s, where the key clip's end meets the start of the state clip.
    Frames(6);  // past the keys: their last values stay; the state plays
    EXPECT_FLOAT_EQ(hero.GetTransform().LocalPosition().x, 5);
    EXPECT_FLOAT_EQ(arm.GetTransform().LocalScale().x, 1);
    EXPECT_EQ(animator.CurrentState(), "Wave");

    player.SetTime(0.5);  // back into the keys, sampled at the new time
    // The frame moves on from the seek to 0.75 s, so x is 1 + 4 * 0.75 / 2 = 2.5.
    Frames(1);
    EXPECT_FLOAT_EQ(hero.GetTransform().LocalPosition().x, 2.5f);
}

TEST_F(TimelineTracksTest, AnAudioTrackPlaysItsSoundFromThePlayheadsPlaceInTheClip) {
    scene.AddSystem<Audio>(scene, AudioDef{.Output = AudioOutput::Loopback});
    std::shared_ptr<AudioMixer> mixer = AudioMixer::CreateDefault();
    auto timeline = std::make_shared<Timeline>();
    timeline->Duration = 4;
    auto track = std::make_shared<AudioTrack>();
    track->Name = "Music";
    track->Output = AudioMixerGroupRef(mixer->FindGroup("Bgm"));
    AudioTrackClip clip;
    clip.Start = 1;
    clip.Duration = 2;
    clip.Clip = AssetRef<AudioClip>(Tone("Tone", 5));
    clip.Volume = 0.5f;
    track->Clips.push_back(clip);
    timeline->Tracks.push_back(track);

    // Unbound, it plays from the player's own object, through a source it adds for the time
    // it plays.
    TimelinePlayer& player = AddPlayer(scene, timeline);
    // Found before any frame has run: the source is added when the player starts, not when the
    // clip does.
    AudioSource* source = player.Object().Get<AudioSource>();
    ASSERT_TRUE(source);
    EXPECT_EQ(source->OutputAudioMixerGroup.get(), mixer->FindGroup("Bgm").get());
    // Three frames stop at 0.75 s, short of the clip. The fourth reaches 1 s and starts the sound.
    Frames(3);
    EXPECT_FALSE(source->IsPlaying());
    Frames(1);
    EXPECT_TRUE(source->IsPlaying());
    EXPECT_FLOAT_EQ(source->Volume, 0.5f);
    // The playhead is at 1.5 s, which is 0.5 s into the clip.
    Frames(2);
    EXPECT_NEAR(source->Time(), 0.5, 1e-4);

    player.Pause();
    EXPECT_TRUE(source->IsPaused());
    // These frames must not move the sound on: it resumes at the same 0.5 s.
    Frames(2);
    player.Resume();
    EXPECT_TRUE(source->IsPlaying());
    EXPECT_NEAR(source->Time(), 0.5, 1e-4);

    player.SetTime(2.25);  // 1.25 s into the clip; heard from there a frame later
    // The first frame lands the seek and starts the sound at 1.25 s, the second carries it to 1.5
    // s. The playhead is then at 2.75 s, so the sound trails it by one frame.
    Frames(2);
    EXPECT_NEAR(source->Time(), 1.5, 1e-4);
    Frames(1);  // the clip ends at 3 s
    EXPECT_FALSE(source->IsPlaying());

    // The added source goes away here, so the source pointer must not be used any more and the
    // object is asked again.
    player.Stop();
    EXPECT_EQ(player.Object().Get<AudioSource>(), nullptr);
}

TEST_F(TimelineTracksTest, SignalsReachTheReceiversOnTheBoundObjectOncePerPass) {
    SceneObject& story = scene.CreateObject("Story");
    auto& counter = story.AddBehaviour<SignalCounter>();
    SignalReceiver& receiver = ReceiverOn(story, "Ping", counter, "Counted");
    SceneObject& other = scene.CreateObject("Other");
    auto& otherCounter = other.AddBehaviour<SignalCounter>();
    // Listens for the same signal on an object that is not bound. Its count stays 0 because
    // signals go to the track's object, not to every receiver that knows the name.
    ReceiverOn(other, "Ping", otherCounter, "Counted");
    TimelineSystem::Of(scene).Watch.Signal = [&](const TimelinePlayer&, const std::string& name) {
        seen.push_back(name);
    };

    auto timeline = ParseTimeline(R"({"$type": "Timeline", "Duration": 1, "Tracks": [
        {"$type": "SignalTrack", "Name": "Signals",
         "Markers": [{"Time": 0.5, "Signal": "Ping"}, {"Time": 0.5, "Signal": "Unheard"}]}]})");
    TimelinePlayer& player = AddPlayer(
        scene, timeline, {.WrapMode = TimelineWrapMode::Loop, .Bindings = {{"Signals", &story}}});
    Frames(8);  // two passes
    EXPECT_EQ(counter.Count, 2);
    EXPECT_EQ(otherCounter.Count, 0);

    // Seeking over a marker, or onto it, emits nothing.
    Frames(1);
    // From 0.25 s this jumps over the markers at 0.5 s, and the next seek lands right on them. The
    // frame after each seek moves on from there without emitting.
    player.SetTime(0.75);
    Frames(1);
    player.SetTime(0.5);
    Frames(1);
    EXPECT_EQ(counter.Count, 2);

    // A disabled receiver hears nothing; the signal is still emitted.
    receiver.SetEnabled(false);
    // From 0.75 s four frames wrap round and pass 0.5 s once, which adds the third pair to seen.
    Frames(4);
    EXPECT_EQ(counter.Count, 2);
    EXPECT_THAT(seen, ElementsAre("Ping", "Unheard", "Ping", "Unheard", "Ping", "Unheard"));

    // A time set while stopped is a seek too: playing from a marker does not emit it.
    player.Stop();
    player.SetTime(0.5);
    player.Play();
    Frames(1);
    // Still the six from before, although playback began on the markers and moved past them.
    EXPECT_EQ(seen.size(), 6u);
    EXPECT_EQ(player.Time(), 0.75);
}

TEST_F(TimelineTracksTest, APauseSignalHoldsThePlayheadAtItsMarkerBeforeAClipStartingThere) {
    auto timeline = ParseTimeline(R"({"$type": "Timeline", "Duration": 3, "Tracks": [
        {"$type": "SignalTrack", "Name": "Story", "Markers": [{"Time": 1, "Signal": "Pause"}]},
        {"$type": "CustomTrack", "Name": "Probes", "Clips": [
          {"$type": "ProbeClip", "Start": 1, "Duration": 1, "Template": {"Label": "C"}}]}]})");
    // The receiver's object comes from outside the player's template, and after it started.
    TimelineSystem::Of(scene).Watch.StateChanged = [&](const TimelinePlayer&, TimelineState state,
                                                       double time) {
        seen.push_back(Str(EnumInfoOf<TimelineState>().Find(int64_t(state))->Name, " ", time));
    };
    // Bound by name, so the player can start while no Runner exists. The object has to be there by
    // the time the marker is reached.
    TimelinePlayer& player = AddPlayer(scene, timeline, {.SceneBindings = {{"Story", "Runner"}}});
    SceneObject& runner = scene.CreateObject("Runner");
    auto& pauser = runner.AddBehaviour<SignalCounter>();
    pauser.Player = &player;
    ReceiverOn(runner, "Pause", pauser, "PausePlayer");

    // Three of these make 1.125 s, past the marker at 1 s. A time of exactly 1 therefore shows
    // that the playhead stopped at the marker and not at the frame's end.
    constexpr double kLong = 0.375;
    Frames(3, kLong);
    EXPECT_EQ(player.State(), TimelineState::Paused);
    EXPECT_EQ(player.Time(), 1);
    // C was started with the graph but not played: the marker comes before a clip starting at the
    // same time, and the pause it causes holds the clip back.
    EXPECT_THAT(ProbeLog::Take(), ElementsAre("start C"));

    player.Resume();
    Frames(1, kLong);
    EXPECT_THAT(ProbeLog::Take(), ElementsAre("play C 1", "frame C 0.375"));
    EXPECT_EQ(player.Time(), 1.375);
    // Resuming from the marker does not emit it again, or the player would pause at once and never
    // leave 1 s.
    EXPECT_EQ(pauser.Count, 1);
    EXPECT_THAT(seen, ElementsAre("Playing 0", "Paused 1", "Playing 1"));
    EXPECT_THAT(log.Messages({LogKind::Warning, LogKind::Error}), IsEmpty());
}

TEST_F(TimelineTracksTest, AReactionCallingAMethodItsTargetDoesNotRegisterIsSaidOnce) {
    SceneObject& story = scene.CreateObject("Story");
    auto& counter = story.AddBehaviour<SignalCounter>();
    // Count is a field of SignalCounter and not a registered method, so the reaction has nothing
    // to call.
    SignalReceiver& receiver = ReceiverOn(story, "Ping", counter, "Count");
    // True although the call fails: the result tells whether the receiver has a reaction for the
    // signal, as the false for Pong shows. The second call must add no second error.
    EXPECT_TRUE(receiver.Receive("Ping"));
    EXPECT_TRUE(receiver.Receive("Ping"));
    EXPECT_FALSE(receiver.Receive("Pong"));
    EXPECT_THAT(log.Errors(),
                ElementsAre("CallMethodReaction: SignalCounter on 'Story' has no method 'Count' "
                            "that authored data may call; it has Counted, PausePlayer"));
    EXPECT_EQ(BehaviourMethods::Find(SignalCounter::StaticType(), "Counted") != nullptr, true);
}

}  // namespace
}  // namespace stage::testing
