// The audio manager's late pass: heap allocations (the goal is none after warm-up) and time per
// live sound, with 64 live sounds and with sounds starting and ending every frame. The baseline
// is the engine's own late work for the same sources (the Audio system sending them to OpenAL),
// measured in the same run.
// Run: build/release/bench/audio_manager/novels_audio_manager_bench
//
// Allocations are counted on the frame's thread only (OpenAL's mixing thread does not count):
// "news" through the global operator new, "allocs" through the C allocator as well (OpenAL is C),
// by the counters of bench/support.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <vector>

#include "audio/AudioManager.h"
#include "bench/support/AllocationCounter.h"
#include "engine/audio/Audio.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Scene.h"
#include "engine/data/ResourcePath.h"
#include "engine/tween/Tween.h"
#include "foundation/GameHelper.h"

namespace {

using namespace stage;
using Clock = std::chrono::steady_clock;

constexpr double kDt = 1.0 / 64;
constexpr int kLive = AudioManager::MaxSoundCount;
constexpr int kChurnLoops = 32, kChurnPerFrame = 16;

// The manager's late pass, called directly: the bench disables the behaviour so that the
// scene's frame leaves the pass to it.
struct LatePass : AudioManager {
    static void Run(AudioManager& manager) { (manager.*(&LatePass::LateUpdate))(); }
};

std::shared_ptr<AudioClip> Tone(const char* name, double seconds) {
    std::vector<int16_t> samples(size_t(seconds * 22050) + 1);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = int16_t((i * 97) % 20000 - 10000);
    return AudioClip::FromSamples(name, 22050, 1, std::move(samples));
}

enum class Work {
    Live,   // 64 looping sounds, half of them following moving nodes
    Churn,  // 32 of those, and 16 one-shots shorter than a frame started (and ended) every frame
};

struct World {
    Scene scene;
    AudioManager* manager = nullptr;
    std::vector<SceneObject*> nodes;
    std::shared_ptr<AudioClip> loop = Tone("Loop", 1.0), blip = Tone("Blip", kDt / 2);
    Work work;
    uint64_t frame = 0;
    // Allocations made by the requests themselves (outside the pass).
    uint64_t requestAllocs = 0;

    explicit World(Work work_) : work(work_) {
        scene.AddSystem<Audio>(scene);
        TweenSystem::Of(scene);
        manager = GameHelper::Alloc<AudioManager>("Prefabs/Base/AudioManager");
        manager->SetEnabled(false);
        int loops = work == Work::Live ? kLive : kChurnLoops;
        for (int i = 0; i < loops; ++i) {
            SceneObject* node = nullptr;
            if (i % 2) {
                node = &scene.CreateObject("Emitter");
                nodes.push_back(node);
            }
            manager->PlaySound(loop, node, {float(i % 40), 0, 0}, true, 1, AudioGroupType::Effect,
                               nullptr);
        }
    }

    size_t Live() const { return manager->UsingSounds().size(); }

    // Everything before the pass: the frame's movement and requests, and the frame itself.
    void Prepare() {
        ++frame;
        for (size_t i = 0; i < nodes.size(); ++i)
            nodes[i]->GetTransform().SetPosition({float((frame + i) % 50), 0, 0});
        if (work == Work::Churn) {
            const ThreadAllocations before = ThisThreadAllocations();
            for (int i = 0; i < kChurnPerFrame; ++i)
                manager->PlaySound(blip, nullptr, {float(i), 0, 0}, false, 0.5f,
                                   AudioGroupType::Effect, nullptr);
            requestAllocs += (ThisThreadAllocations() - before).Mallocs;
        }
        scene.Frame(kDt);
    }
};

// The late phase without the manager: the engine's own work for the same sources.
void EngineLatePhase(World& world) {
    world.scene.RunPhase(FramePhase::LateUpdate);
}

void RunPass(benchmark::State& state, Work work, bool managerPass) {
    World world(work);
    for (int i = 0; i < 240; ++i) {  // warm-up: pools, sources and buffers fill
        world.Prepare();
        LatePass::Run(*world.manager);
    }
    uint64_t allocations = 0, newCalls = 0, frames = 0, liveSum = 0;
    world.requestAllocs = 0;
    for (auto _ : state) {
        world.Prepare();
        liveSum += world.Live();
        const ThreadAllocations before = ThisThreadAllocations();
        auto start = Clock::now();
        if (managerPass)
            LatePass::Run(*world.manager);
        else
            EngineLatePhase(world);
        auto end = Clock::now();
        const ThreadAllocations made = ThisThreadAllocations() - before;
        if (!managerPass) LatePass::Run(*world.manager);
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        allocations += made.Mallocs;
        newCalls += made.News;
        ++frames;
    }
    state.counters["allocs_per_frame"] = double(allocations) / double(frames);
    state.counters["news_per_frame"] = double(newCalls) / double(frames);
    state.counters["request_allocs_per_frame"] = double(world.requestAllocs) / double(frames);
    state.counters["live_sounds"] = double(liveSum) / double(frames);
    state.counters["ns_per_live_sound"] = benchmark::Counter(
        double(liveSum), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_EngineLatePhase64Live(benchmark::State& state) {
    RunPass(state, Work::Live, false);
}
void BM_ManagerPass64Live(benchmark::State& state) {
    RunPass(state, Work::Live, true);
}
void BM_EngineLatePhaseChurn(benchmark::State& state) {
    RunPass(state, Work::Churn, false);
}
void BM_ManagerPassChurn(benchmark::State& state) {
    RunPass(state, Work::Churn, true);
}
BENCHMARK(BM_EngineLatePhase64Live)->UseManualTime();
BENCHMARK(BM_ManagerPass64Live)->UseManualTime();
BENCHMARK(BM_EngineLatePhaseChurn)->UseManualTime();
BENCHMARK(BM_ManagerPassChurn)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
    // Like the tests: OpenAL Soft's null backend, so the bench runs on machines without sound.
    setenv("ALSOFT_DRIVERS", "null", 0);
    ResourcePath::SetRoot(NOVELS_CONTENT_DIR);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
