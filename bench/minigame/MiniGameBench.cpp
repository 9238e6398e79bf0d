// A frame of the chase: the real story scene "EventScene/Scene_Climb" with its tuning, the two
// actors on Box2D bodies driven by the manager, their sprite animations, the following camera and
// a headless renderer; against a raw Box2D world stepping the same two kinematic bodies with their
// velocities set each step. Heap allocations per chase frame are counted (goal: 0). Run:
//   build/release/bench/minigame/novels_minigame_bench --benchmark_repetitions=5
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <cmath>

#include "bench/support/AllocationCounter.h"
#include "bench/support/Ratios.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/data/ResourcePath.h"
#include "engine/data/Template.h"
#include "engine/input/Input.h"
#include "engine/physics/Physics2D.h"
#include "engine/render/Renderer.h"
#include "minigame/MiniGameConfigData.h"
#include "minigame/MiniGameManager.h"

namespace {

using namespace stage;

constexpr double kDt = 1.0 / 60;

struct Chase {
    Chase() {
        ResourcePath::SetRoot(NOVELS_CONTENT_DIR);
        scene.AddSystem<Renderer>(scene, RendererDef{.Headless = true});
        Input::Of(scene);
        Physics2D::Get(scene);
        root = Template::Instantiate("EventScene/Scene_Climb", scene);
        manager = root ? root->Get<MiniGameManager>() : nullptr;
        if (!manager) return;
        mira = &root->GetTransform().Find("Stage/Mira")->Object();
        gull = &root->GetTransform().Find("Stage/Gull")->Object();
        scene.Frame(kDt);
        manager->Run();
        MiniGameConfigData::GameEnd = false;
    }

    // One frame of the chase; at its finish both actors go back to the stairs' foot, so that the
    // frames measured stay frames of the chase (the manager's state and timer go on).
    void Frame() {
        scene.Frame(kDt);
        if (!MiniGameConfigData::GameEnd) return;
        MiniGameConfigData::GameEnd = false;
        mira->GetTransform().SetPosition({0.9f, 0, 0});
        gull->GetTransform().SetPosition({-0.9f, 0.8f, 0});
    }

    Scene scene;
    SceneObject* root = nullptr;
    MiniGameManager* manager = nullptr;
    SceneObject* mira = nullptr;
    SceneObject* gull = nullptr;
};

void BM_ChaseFrame(benchmark::State& state) {
    Chase chase;
    if (!chase.manager) {
        state.SkipWithError("EventScene/Scene_Climb has no MiniGameManager");
        return;
    }
    // Warm-up: a whole chase, so that every list has reached its size.
    for (int i = 0; i < 2000; ++i)
        chase.Frame();
    const uint64_t before = HeapAllocations();
    for (auto _ : state)
        chase.Frame();
    state.counters["allocs_per_frame"] =
        double(HeapAllocations() - before) / double(state.iterations());
}
BENCHMARK(BM_ChaseFrame);

// The same two bodies in a bare Box2D world, their velocities set as the chase sets them and the
// world stepped as the engine steps it (50 steps a second, so 5 steps in 6 frames).
void BM_RawBox2DStep(benchmark::State& state) {
    b2World world({0, -9.81f});
    b2BodyDef def;
    def.type = b2_kinematicBody;
    def.fixedRotation = true;
    def.position = {0.9f, 0};
    b2Body* mira = world.CreateBody(&def);
    def.position = {-0.9f, 0.8f};
    b2Body* gull = world.CreateBody(&def);
    float t = 0;
    int frame = 0;
    for (auto _ : state) {
        t += float(kDt);
        const float vx = 1.6f * std::sin(6.2831855f / 2 * t * 0.4f);
        mira->SetLinearVelocity({vx, 1});
        gull->SetLinearVelocity({-vx, 1});
        if (++frame % 6 != 0) world.Step(1.0f / 50, 8, 3);
        benchmark::DoNotOptimize(mira->GetPosition());
    }
}
BENCHMARK(BM_RawBox2DStep);

}  // namespace

int main(int argc, char** argv) {
    return RunBenchmarksWithRatios(argc, argv, {{"BM_ChaseFrame", "BM_RawBox2DStep"}});
}
