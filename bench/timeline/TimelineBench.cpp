// A playing timeline of 8 tracks and 30 clips (every track kind): heap allocations per frame
// outside the frames in which a clip starts (the goal is none), and what a clip start costs; and
// the time of its frame against the same scene with the player paused, measured in one run.
// Run: build/release/bench/timeline/stage_timeline_bench --benchmark_repetitions=5
//
// Allocations are counted on the frame's thread only (OpenAL mixes on its own), through both
// operator new and the C allocator (bench/support).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "bench/support/AllocationCounter.h"
#include "bench/support/Ratios.h"
#include "engine/anim/Animator.h"
#include "engine/audio/Audio.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixer.h"
#include "engine/core/Scene.h"
#include "engine/data/Config.h"
#include "engine/timeline/BehaviourMethods.h"
#include "engine/timeline/SignalReceiver.h"
#include "engine/timeline/TimelinePlayer.h"

namespace benchclips {

// What a game's clip does each frame: resolve its exposed reference and move what it finds.
class NudgeBehaviour : public stage::ClipBehaviour {
public:
    stage::ExposedRef<stage::SceneObject> Target;

    // Only x changes, by the frame's delta added to the position it has now, so each frame reads
    // and writes the transform. A Target that does not resolve leaves the frame without effect.
    void ProcessFrame(const stage::ClipFrame& frame) override {
        if (stage::SceneObject* target = Target.Resolve(frame.Player)) {
            stage::Vec3 at = target->GetTransform().LocalPosition();
            target->GetTransform().SetLocalPosition({at.x + frame.Delta, at.y, at.z});
        }
    }

    STAGE_RECORD(NudgeBehaviour, stage::ClipBehaviour) { STAGE_FIELD(Target); }
};

class NudgeClip : public stage::CustomClip {
public:
    // Each clip has its own template, which World fills in before play. CreateBehaviour hands out
    // clones, so a playing behaviour is not the template itself.
    std::shared_ptr<NudgeBehaviour> Template = std::make_shared<NudgeBehaviour>();
    std::shared_ptr<stage::ClipBehaviour> CreateBehaviour(stage::TimelinePlayer&) const override {
        return stage::Clone(*Template);
    }

    STAGE_RECORD(NudgeClip, stage::CustomClip) { STAGE_FIELD(Template); }
};

// Where the signal track's markers land.
class Listener : public stage::Behaviour {
    STAGE_BEHAVIOUR(Listener, stage::Behaviour)
public:
    int Heard = 0;
    void Hear() { ++Heard; }
};

}  // namespace benchclips

STAGE_REGISTER(benchclips::NudgeBehaviour);
STAGE_REGISTER(benchclips::NudgeClip);
// World names this method by the string "Hear" in its CallMethodReaction, so renaming it means
// changing that string too.
STAGE_METHOD(benchclips::Listener, Hear);

namespace {

using namespace stage;

constexpr double kDt = 1.0 / 60;
constexpr float kLength = 10;

std::shared_ptr<AudioClip> Tone(double seconds) {
    std::vector<int16_t> samples(size_t(seconds * 22050) + 1);
    // A ramp from -10000 to 9999 that starts over about every 206 samples. The subtraction is done
    // in size_t and wraps below zero; the cast to int16_t brings it back, so i = 0 gives -10000.
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = int16_t((i * 97) % 20000 - 10000);
    return AudioClip::FromSamples("Tone", 22050, 1, std::move(samples));
}

// The second argument is a length, not an end: Span(7.75, 2) runs to 9.75. CustomTrack holds its
// clips by shared pointer, so those are filled in by hand below.
template <typename Clip>
Clip Span(float start, float duration) {
    Clip clip;
    clip.Start = start;
    clip.Duration = duration;
    return clip;
}

// The scene of one story scene's worth of timeline: 2 activation tracks (4 clips each), an
// animation track of keys (4) and one of animator states (4), an audio track (2), a signal
// track (4 markers) and 2 custom tracks (6 clips each): 8 tracks, 30 clips.
struct World {
    Scene scene;
    TimelinePlayer* player = nullptr;
    std::vector<float> starts;

    World() {
        scene.AddSystem<Audio>(scene, AudioDef{.Output = AudioOutput::Loopback});
        auto timeline = std::make_shared<Timeline>();
        timeline->Duration = kLength;
        SceneObject& root = scene.CreateObject("Scene");
        SceneObject& host = scene.CreateObject("Timeline", &root);
        // The host stays inactive until the end of the constructor, when the player has its asset,
        // bindings and references.
        host.SetActive(false);
        player = &host.AddBehaviour<TimelinePlayer>();
        // The benchmark library chooses how many frames to run, which may be far more than one
        // pass, so the timeline has to start over instead of ending.
        player->WrapMode = TimelineWrapMode::Loop;

        for (const char* name : {"LampA", "LampB"}) {
            auto track = std::make_shared<ActivationTrack>();
            track->Name = name;
            // Clips run from 0.25 to 2.25, 2.75 to 4.75 and so on up to 9.75, so there is half a
            // second without a clip between them, across the wrap as well.
            for (float start : {0.0f, 2.5f, 5.0f, 7.5f})
                track->Clips.push_back(Span<ActivationTrackClip>(start + 0.25f, 2));
            timeline->Tracks.push_back(track);
            player->Bindings[name] = &scene.CreateObject(name, &root);
        }

        auto keys = std::make_shared<AnimationTrack>();
        keys->Name = "Hero";
        for (float start : {0.0f, 2.5f, 5.0f, 7.5f}) {
            auto clip = Span<AnimationTrackClip>(start, 2.5f);
            AnimTrack position;
            position.Property = AnimProperty::Position;
            position.Keys = {{0, {0, 0, 0}}, {2.5f, {3, 1, 0}}};
            AnimTrack scale;
            scale.Property = AnimProperty::Scale;
            // The first key has no value: the scale the object has when the clip is bound stands
            // in for it. The keys end at 1 second, and 1.5 is held for the rest of the 2.5-second
            // clip.
            scale.Keys = {{0, {}}, {1, {1.5f, 1.5f, 1}}};
            clip.Clip.Tracks = {position, scale};
            keys->Clips.push_back(clip);
        }
        timeline->Tracks.push_back(keys);
        player->Bindings["Hero"] = &scene.CreateObject("Hero", &root);

        auto states = std::make_shared<AnimationTrack>();
        states->Name = "Crowd";
        for (float start : {0.5f, 3.0f, 5.5f, 8.0f}) {
            auto clip = Span<AnimationTrackClip>(start, 1.5f);
            // The clips at 0.5 and 3 play Cheer, which loops a one-second scale track; those at
            // 5.5 and 8 play Idle, which has no tracks.
            clip.State = start < 5 ? "Cheer" : "Idle";
            states->Clips.push_back(clip);
        }
        timeline->Tracks.push_back(states);
        SceneObject& crowd = scene.CreateObject("Crowd", &root);
        std::vector<DataError> errors;
        crowd.AddBehaviour<Animator>().SetController(ConfigAssets::Parse<AnimatorController>(
            R"({"$type": "AnimatorController", "States": [{"Name": "Idle"}, {"Name": "Cheer",
                "Clip": {"Loop": true, "Duration": 1, "Tracks": [{"Property": "Scale",
                  "Keys": [{"Time": 0, "Value": [1, 1, 1]}, {"Time": 1, "Value": [1, 1.2, 1]}]}]}}]})",
            "bench.json", errors));
        player->Bindings["Crowd"] = &crowd;

        auto music = std::make_shared<AudioTrack>();
        music->Name = "Music";
        music->Output = AudioMixerGroupRef(AudioMixer::CreateDefault()->FindGroup("Bgm"));
        for (float start : {0.0f, 5.0f}) {
            auto clip = Span<AudioTrackClip>(start, 5);
            clip.Clip = AssetRef<AudioClip>(Tone(2));
            clip.Loop = true;
            music->Clips.push_back(clip);
        }
        timeline->Tracks.push_back(music);

        auto signals = std::make_shared<SignalTrack>();
        signals->Name = "Story";
        for (float time : {1.0f, 3.0f, 6.0f, 9.0f})
            signals->Markers.push_back({time, "Cue"});
        timeline->Tracks.push_back(signals);
        SceneObject& story = scene.CreateObject("Story", &root);
        auto& listener = story.AddBehaviour<benchclips::Listener>();
        story.AddBehaviour<SignalReceiver>().Add(
            "Cue", std::make_shared<CallMethodReaction>(&listener, "Hear"));
        player->Bindings["Story"] = &story;

        for (const char* name : {"FxA", "FxB"}) {
            auto track = std::make_shared<CustomTrack>();
            track->Name = name;
            for (int i = 0; i < 6; ++i) {
                auto clip = std::make_shared<benchclips::NudgeClip>();
                clip->Start = float(i) * 1.6f;
                clip->Duration = 1.2f;
                // All six clips of a track name the same target, and the string is the one given
                // to SetReference below; the two have to stay equal.
                clip->Template->Target = ExposedRef<SceneObject>(std::string(name) + "Target");
                track->Clips.push_back(clip);
            }
            timeline->Tracks.push_back(track);
            player->SetReference(std::string(name) + "Target",
                                 &scene.CreateObject(std::string(name) + "Target", &root));
        }

        // This runs after the last track is added: a track added later would have its starts
        // missed by StartsBetween, and their cost would be counted in the steady frames.
        for (const auto& track : timeline->Tracks)
            for (size_t c = 0; c < track->ClipCount(); ++c)
                starts.push_back(track->ClipAt(c)->Start);
        player->Asset = AssetRef<Timeline>(timeline);
        host.SetActive(true);
    }

    // How many clips start between the playhead's two places (the later one wrapped or not).
    int StartsBetween(double from, double to) const {
        int count = 0;
        // The interval leaves out `from` and takes in `to`, so a start that falls exactly on a
        // frame's end is counted once, in that frame. After a wrap, from 9.99 to 0.01, a start
        // counts if it is after 9.99 or not after 0.01, which takes in the clips at 0.
        for (float start : starts)
            if (to >= from ? (start > from && start <= to) : (start > from || start <= to)) ++count;
        return count;
    }
};

void BM_TimelinePlaying(benchmark::State& state) {
    World world;
    for (int i = 0; i < 2 * int(kLength / kDt); ++i)
        world.scene.Frame(kDt);  // two passes: every list has its size
    uint64_t steadyFrames = 0, steadyNews = 0, steadyMallocs = 0, starts = 0, startMallocs = 0;
    for (auto _ : state) {
        // Read before the frame moves the playhead. The two allocation counts below enclose the
        // frame alone, so finding the starts and adding up stay out of them.
        double from = world.player->Time();
        const ThreadAllocations before = ThisThreadAllocations();
        world.scene.Frame(kDt);
        const ThreadAllocations made = ThisThreadAllocations() - before;
        // A frame with a start gives all its mallocs to the starts, its ordinary ones included,
        // and adds each clip: the frame that wraps past 0 shares its mallocs among the four clips
        // that start there.
        if (int started = world.StartsBetween(from, world.player->Time())) {
            starts += uint64_t(started);
            startMallocs += made.Mallocs;
        } else {
            ++steadyFrames;
            steadyNews += made.News;
            steadyMallocs += made.Mallocs;
        }
    }
    state.counters["steady_frames"] = double(steadyFrames);
    // A short run may hold no steady frame, or no clip start; the figure is then 0 instead of a
    // division by zero.
    state.counters["news_per_frame"] = steadyFrames ? double(steadyNews) / steadyFrames : 0;
    state.counters["allocs_per_frame"] = steadyFrames ? double(steadyMallocs) / steadyFrames : 0;
    state.counters["allocs_per_clip_start"] = starts ? double(startMallocs) / starts : 0;
}
BENCHMARK(BM_TimelinePlaying);

void BM_TimelinePaused(benchmark::State& state) {
    World world;
    for (int i = 0; i < 2 * int(kLength / kDt); ++i)
        world.scene.Frame(kDt);
    // Paused after the same warm-up as in BM_TimelinePlaying, so that both time the same scene
    // with its lists grown, and differ in whether the timeline plays.
    world.player->Pause();
    uint64_t frames = 0, mallocs = 0;
    for (auto _ : state) {
        const ThreadAllocations before = ThisThreadAllocations();
        world.scene.Frame(kDt);
        mallocs += (ThisThreadAllocations() - before).Mallocs;
        ++frames;
    }
    state.counters["allocs_per_frame"] = frames ? double(mallocs) / frames : 0;
}
BENCHMARK(BM_TimelinePaused);

}  // namespace

// The driver is chosen before any World adds its Audio system. The last argument of setenv, 0,
// keeps a value that is already in the environment.
int main(int argc, char** argv) {
    // Like the tests: OpenAL Soft's null backend, so the bench runs on machines without sound.
    setenv("ALSOFT_DRIVERS", "null", 0);
    return RunBenchmarksWithRatios(
        argc, argv,
        {{"BM_TimelinePlaying", "BM_TimelinePaused",
          "the playing frame's cost over the same scene's frame with the player paused"}});
}
