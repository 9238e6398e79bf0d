// The emission-absorb effect: heap allocations of a burst per element emitted (beside those of a
// bare copy of the particle), and the cost of a frame with 200 elements in flight against a frame
// of 200 plain sprites that code moves, all measured in the same process. Run:
//   build/dev/bench/effects/novels_effects_bench --benchmark_repetitions=5
//       --benchmark_enable_random_interleaving=true
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/support/AllocationCounter.h"
#include "bench/support/Ratios.h"
#include "effects/FXEmissionAbsorb.h"
#include "engine/core/Scene.h"
#include "engine/data/CloneObject.h"
#include "engine/render/SpriteDisplay.h"

namespace {

constexpr double kDt = 1.0 / 60;
constexpr int kBurst = 50;
constexpr int kInFlight = 200;

// A particle as authored: an inactive object with a sprite, copied for each element.
FXEmissionAbsorb& MakeEffect(stage::Scene& scene, int count, stage::Vec3 target) {
    stage::SceneObject& particle = scene.CreateObject("Spark");
    particle.SetActive(false);
    particle.AddBehaviour<stage::SpriteDisplay>().SetSprite(
        stage::AssetRef<stage::Sprite>("Sprites/Effects/Spark"));
    stage::SceneObject& lamp = scene.CreateObject("Lamp");
    lamp.GetTransform().SetPosition(target);
    auto& fx = scene.CreateObject("FX").AddBehaviour<FXEmissionAbsorb>();
    fx.EmitObj = particle;
    fx.Target = lamp;
    fx.NumRange = {count, count + 1};
    fx.RandomInterval = {0, 0};
    return fx;
}

// One burst of 50 at a time. Every element arrives after its first step (the arrival distance
// covers the whole flight), so the frame after a burst takes all of them out again and the next
// burst starts from an empty list, as the game's bursts do once the last ones have landed.
void BM_BurstOf50(benchmark::State& state) {
    stage::Scene scene;
    FXEmissionAbsorb& fx = MakeEffect(scene, kBurst, {2, 0, 0});
    fx.Data->CheckDis = 100;
    uint64_t counted = 0;
    int64_t bursts = 0;
    for (auto _ : state) {
        uint64_t before = HeapAllocations();
        fx.Emit();
        counted += HeapAllocations() - before;
        ++bursts;
        state.PauseTiming();
        scene.Frame(kDt);
        scene.Frame(kDt);
        state.ResumeTiming();
    }
    state.counters["allocs_per_element"] = double(counted) / double(bursts * kBurst);
    state.SetItemsProcessed(bursts * kBurst);
}
BENCHMARK(BM_BurstOf50);

// What a burst cannot do without: the copy of the particle each element flies, alone, for the
// share of the burst's allocations that is the effect's own. As in the burst, the copies are
// destroyed outside the count.
void BM_CopyOfTheParticle(benchmark::State& state) {
    stage::Scene scene;
    FXEmissionAbsorb& fx = MakeEffect(scene, 1, {2, 0, 0});
    std::vector<stage::SceneObject*> copies;
    copies.reserve(kBurst);
    uint64_t counted = 0;
    int64_t made = 0;
    for (auto _ : state) {
        uint64_t before = HeapAllocations();
        for (int i = 0; i < kBurst; ++i) {
            copies.push_back(&stage::CloneObject(*fx.EmitObj));
            copies.back()->SetActive(true);
        }
        counted += HeapAllocations() - before;
        made += kBurst;
        state.PauseTiming();
        for (stage::SceneObject* copy : copies)
            scene.Destroy(*copy);
        copies.clear();
        scene.Frame(kDt);
        state.ResumeTiming();
    }
    state.counters["allocs_per_copy"] = double(counted) / double(made);
    state.SetItemsProcessed(made);
}
BENCHMARK(BM_CopyOfTheParticle);

// 200 elements on their way to a target so far off that none arrives during the run.
void BM_FrameWith200InFlight(benchmark::State& state) {
    stage::Scene scene;
    FXEmissionAbsorb& fx = MakeEffect(scene, kInFlight, {1e6f, 0, 0});
    fx.Emit();
    for (int i = 0; i < 120; ++i)
        scene.Frame(kDt);  // warm-up: the lists reach their size
    uint64_t before = HeapAllocations();
    int64_t frames = 0;
    for (auto _ : state) {
        scene.Frame(kDt);
        ++frames;
    }
    state.counters["allocs_per_frame"] = double(HeapAllocations() - before) / double(frames);
    if (fx.CacheList().size() != size_t(kInFlight)) state.SkipWithError("elements arrived");
}
BENCHMARK(BM_FrameWith200InFlight);

// The baseline: the same sprites, each moved along a fixed velocity by its own behaviour.
class Drift : public stage::Behaviour {
    STAGE_BEHAVIOUR(Drift, stage::Behaviour)
public:
    stage::Vec3 Velocity;

protected:
    void Update() override {
        stage::Transform& transform = GetTransform();
        transform.SetPosition(transform.Position() + Velocity * GetScene().GetTime().DeltaTime());
    }
};

void BM_FrameWith200SpritesMovedByCode(benchmark::State& state) {
    stage::Scene scene;
    for (int i = 0; i < kInFlight; ++i) {
        stage::SceneObject& sprite = scene.CreateObject("Spark");
        sprite.AddBehaviour<stage::SpriteDisplay>().SetSprite(
            stage::AssetRef<stage::Sprite>("Sprites/Effects/Spark"));
        sprite.AddBehaviour<Drift>().Velocity = {0.6f + 0.003f * float(i), 0.2f, 0};
    }
    for (int i = 0; i < 120; ++i)
        scene.Frame(kDt);
    for (auto _ : state)
        scene.Frame(kDt);
}
BENCHMARK(BM_FrameWith200SpritesMovedByCode);

}  // namespace

int main(int argc, char** argv) {
    return RunBenchmarksWithRatios(
        argc, argv, {{"BM_FrameWith200InFlight", "BM_FrameWith200SpritesMovedByCode"}});
}
