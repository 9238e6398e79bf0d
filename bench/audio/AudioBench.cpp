// The audio system's work per frame with 64 playing sources: heap allocations (the goal is none)
// and time, against the same frame without the Audio system in the same run.
// Run: build/release/bench/audio/stage_audio_bench
//
// Allocations are counted on the frame's thread only, through both operator new and the C
// allocator (OpenAL is C), so OpenAL's own mixing thread does not count (bench/support).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "bench/support/AllocationCounter.h"
#include "engine/audio/Audio.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Scene.h"

namespace {

using namespace stage;

constexpr int kSources = 64;
constexpr double kDt = 1.0 / 60;

std::shared_ptr<AudioClip> Tone(double seconds) {
    std::vector<int16_t> samples(size_t(seconds * 22050) + 1);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = int16_t((i * 97) % 20000 - 10000);
    return AudioClip::FromSamples("Tone", 22050, 1, std::move(samples));
}

enum class Work {
    Looping,  // 64 looping sources, half of them moving in 3D
    Churn,    // the same, and 16 one-shots shorter than a frame started (and ended) every frame
};

struct World {
    Scene scene;
    std::vector<AudioSource*> sources;
    std::shared_ptr<AudioMixer> mixer = AudioMixer::CreateDefault();
    std::shared_ptr<AudioClip> loop = Tone(1.0), blip = Tone(kDt / 2);
    uint64_t frame = 0;

    explicit World(bool withAudio) {
        if (withAudio) scene.AddSystem<Audio>(scene);
        scene.CreateObject("Ear").AddBehaviour<AudioListener>();
        auto effect = mixer->FindGroup("Effect");
        for (int i = 0; i < kSources; ++i) {
            auto& source = scene.CreateObject("Source").AddBehaviour<AudioSource>();
            source.Clip = loop;
            source.Loop = true;
            source.OutputAudioMixerGroup = effect;
            source.SpatialBlend = i % 2 ? 1.0f : 0.0f;
            source.MaxDistance = 40;
            source.Play();
            sources.push_back(&source);
        }
    }

    void Step(Work work) {
        ++frame;
        for (int i = 1; i < kSources; i += 2)
            sources[size_t(i)]->GetTransform().SetPosition({float((frame + size_t(i)) % 50), 0});
        if (work == Work::Churn)
            for (int i = 0; i < 16; ++i)
                sources[(frame * 16 + size_t(i)) % kSources]->PlayOneShot(blip, 0.5f);
        // The music fader of a settings screen moves every frame.
        mixer->SetFloat("SoundVolume", -float(frame % 20));
        scene.Frame(kDt);
    }
};

void RunFrames(benchmark::State& state, bool withAudio, Work work) {
    World world(withAudio);
    for (int i = 0; i < 120; ++i)
        world.Step(work);  // warm-up: pools and buffers fill
    uint64_t allocations = 0, frames = 0;
    for (auto _ : state) {
        const ThreadAllocations before = ThisThreadAllocations();
        world.Step(work);
        allocations += (ThisThreadAllocations() - before).Mallocs;
        ++frames;
    }
    state.counters["allocs_per_frame"] = double(allocations) / double(frames);
    state.counters["ns_per_source"] = benchmark::Counter(
        double(frames) * kSources, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_FrameWithoutAudio(benchmark::State& state) {
    RunFrames(state, false, Work::Looping);
}
void BM_Frame64Looping(benchmark::State& state) {
    RunFrames(state, true, Work::Looping);
}
void BM_Frame64LoopingAndOneShotChurn(benchmark::State& state) {
    RunFrames(state, true, Work::Churn);
}
BENCHMARK(BM_FrameWithoutAudio);
BENCHMARK(BM_Frame64Looping);
BENCHMARK(BM_Frame64LoopingAndOneShotChurn);

}  // namespace

int main(int argc, char** argv) {
    // Like the tests: OpenAL Soft's null backend, so the bench runs on machines without sound.
    setenv("ALSOFT_DRIVERS", "null", 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
