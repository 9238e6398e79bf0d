// The cost of the physics layer against plain baselines in the same process, and heap
// allocations per ray cast and per physics frame. Run:
//   build/release/bench/physics/stage_physics_bench --benchmark_repetitions=5
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "bench/support/AllocationCounter.h"
#include "bench/support/Ratios.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/physics/Physics3D.h"
#include "engine/physics/Rigidbody2D.h"

namespace {

using namespace stage;

// Both sides of each comparison are built from these counts, so changing one resizes the engine's
// run and its baseline together.
constexpr int kColliders = 500;
constexpr int kBodies = 200;
// One fiftieth of a second, the engine's own physics rate, so that a frame of this length stands
// against one world.Step in the baseline.
constexpr float kStep = 0.02f;

// Colliders on a grid in the picture plane, a quarter of them under the cast ray's column.
Vec3 GridPosition(int i) {
    // Four columns in x, one row of y for every four items and seven depths in z. Item 241 lands
    // at x 0.25 (241 % 4 = 1), y 0 (row 60) and z 3 (241 % 7). The rows run from y -6 to 6.4, so a
    // ray along z at x 0, y 0 passes through the middle of the grid.
    return {float(i % 4) * 0.25f, float(i / 4) * 0.1f - 6, float(i % 7)};
}

// The floor: the same boxes already in world space, slab-tested without transforms or
// behaviours, nearest hits kept in a 64-entry buffer.
void BM_RaycastBaseline(benchmark::State& state) {
    struct Box {
        Vec3 Low, High;
    };
    std::vector<Box> boxes;
    for (int i = 0; i < kColliders; ++i) {
        Vec3 p = GridPosition(i);
        boxes.push_back({p - Vec3(0.1f, 0.1f, 0.1f), p + Vec3(0.1f, 0.1f, 0.1f)});
    }
    std::array<float, 64> nearest{};
    for (auto _ : state) {
        const float origin[3] = {0, 0, -10};
        // The ray runs along z, so x and y get a tiny direction instead of zero. Their inverse
        // stays finite, and a box face lying exactly on the ray gives 0 rather than the NaN of
        // zero times infinity.
        const float inverse[3] = {1 / 1e-30f, 1 / 1e-30f, 1};
        size_t count = 0;
        for (const Box& box : boxes) {
            const float low[3] = {box.Low.x, box.Low.y, box.Low.z};
            const float high[3] = {box.High.x, box.High.y, box.High.z};
            float enter = -INFINITY, exit = INFINITY;
            for (int axis = 0; axis < 3; ++axis) {
                float a = (low[axis] - origin[axis]) * inverse[axis];
                float b = (high[axis] - origin[axis]) * inverse[axis];
                // The ray is inside the box between the latest entry and the earliest exit over
                // the three axes. A box from z 1.9 to 2.1 around the ray is entered at 11.9 and
                // left at 12.1; one off to the side in x gets an enormous entry, beyond its z
                // exit, and is dropped below.
                enter = std::max(enter, std::min(a, b));
                exit = std::min(exit, std::max(a, b));
            }
            if (enter > exit || enter < 0) continue;
            size_t slot = count < nearest.size() ? count++ : count - 1;
            // Insertion sort by entry distance: with 12 and 15 stored, a hit at 13 moves 15 up one
            // slot and takes its place. Entries left from an earlier iteration are not read,
            // because count starts again at 0.
            while (slot > 0 && nearest[slot - 1] > enter) {
                nearest[slot] = nearest[slot - 1];
                --slot;
            }
            nearest[slot] = enter;
        }
        // Without these the compiler could drop the whole loop, as nothing else reads the result.
        benchmark::DoNotOptimize(nearest);
        benchmark::DoNotOptimize(count);
    }
}
BENCHMARK(BM_RaycastBaseline);

void BuildColliders(Scene& scene) {
    SceneObject& room = scene.CreateObject("Room");
    room.GetTransform().SetLocalScale({1, 1, 1});
    for (int i = 0; i < kColliders; ++i) {
        SceneObject& object = scene.CreateObject("Item", &room);
        object.GetTransform().SetLocalPosition(GridPosition(i));
        // Edges of 0.2 match the baseline's boxes, which reach 0.1 to each side of the same
        // positions.
        object.AddBehaviour<BoxCollider>().Size = {0.2f, 0.2f, 0.2f};
    }
}

void BM_RaycastNonAlloc(benchmark::State& state) {
    Scene scene;
    BuildColliders(scene);
    Physics3D& physics = Physics3D::Get(scene);
    std::array<RaycastHit, 64> hits;
    // Read after the scene is built, so that building it is not counted. No cast is made
    // beforehand, so whatever the first one allocates is spread over the iterations.
    uint64_t before = HeapAllocations();
    for (auto _ : state) {
        size_t count = physics.RaycastNonAlloc(Ray{{0, 0, -10}, {0, 0, 1}}, hits);
        benchmark::DoNotOptimize(count);
    }
    state.counters["allocs_per_cast"] =
        double(HeapAllocations() - before) / double(state.iterations());
}
BENCHMARK(BM_RaycastNonAlloc);

void BM_RaycastAll(benchmark::State& state) {
    Scene scene;
    BuildColliders(scene);
    Physics3D& physics = Physics3D::Get(scene);
    uint64_t before = HeapAllocations();
    for (auto _ : state) {
        // The result is a fresh container for each cast, where the benchmark above reuses one
        // array of 64 hits.
        auto hits = physics.RaycastAll(Ray{{0, 0, -10}, {0, 0, 1}});
        benchmark::DoNotOptimize(hits.data());
    }
    state.counters["allocs_per_cast"] =
        double(HeapAllocations() - before) / double(state.iterations());
}
BENCHMARK(BM_RaycastAll);

// Spinning balls, each resting inside a static trigger: every step moves every body (so every
// transform is written back) while the contacts hold.
b2Vec2 BallPosition(int i) {
    // Twenty to a row, 3 units apart: ball 45 sits at (15, 6). The triggers are 1.5 wide, so a
    // ball overlaps only its own.
    return {float(i % 20) * 3, float(i / 20) * 3};
}

void BM_Box2DStepBaseline(benchmark::State& state) {
    b2World world({0, 0});
    // A sleeping body would be skipped by the solver and make the baseline too cheap.
    world.SetAllowSleeping(false);
    for (int i = 0; i < kBodies; ++i) {
        b2BodyDef zoneDef;
        zoneDef.position = BallPosition(i);
        b2PolygonShape zoneShape;
        // Box2D takes half extents here, so this is the 1.5 by 1.5 zone of the engine's version.
        zoneShape.SetAsBox(0.75f, 0.75f);
        b2FixtureDef zoneFixture;
        zoneFixture.shape = &zoneShape;
        zoneFixture.isSensor = true;
        world.CreateBody(&zoneDef)->CreateFixture(&zoneFixture);

        b2BodyDef ballDef;
        ballDef.type = b2_dynamicBody;
        ballDef.position = BallPosition(i);
        ballDef.angularVelocity = 1.5f;
        b2CircleShape ballShape;
        ballShape.m_radius = 0.25f;
        world.CreateBody(&ballDef)->CreateFixture(&ballShape, 1);
    }
    for (auto _ : state)
        world.Step(kStep, 8, 3);
}
BENCHMARK(BM_Box2DStepBaseline);

void BM_Physics2DFrame(benchmark::State& state) {
    Scene scene;
    // Zero gravity, as in the baseline; otherwise the balls would fall out of their triggers and
    // the contacts would end.
    Physics2D::Get(scene).Settings().Gravity = {0, 0};
    for (int i = 0; i < kBodies; ++i) {
        b2Vec2 p = BallPosition(i);
        SceneObject& zone = scene.CreateObject("Zone");
        zone.GetTransform().SetPosition({p.x, p.y, 0});
        auto& zoneBox = zone.AddBehaviour<BoxCollider2D>();
        zoneBox.Size = {1.5f, 1.5f};
        zoneBox.IsTrigger = true;

        SceneObject& ball = scene.CreateObject("Ball");
        ball.GetTransform().SetPosition({p.x, p.y, 0});
        // 86 degrees a second is about 1.5 radians a second, the spin given to the baseline's
        // balls.
        ball.AddBehaviour<Rigidbody2D>().SetAngularVelocity(86);
        ball.AddBehaviour<CircleCollider2D>().Radius = 0.25f;
    }
    for (int i = 0; i < 10; ++i)
        scene.Frame(kStep);  // warm-up: contacts made, queues at their size
    uint64_t before = HeapAllocations();
    for (auto _ : state)
        scene.Frame(kStep);
    state.counters["allocs_per_frame"] =
        double(HeapAllocations() - before) / double(state.iterations());
}
BENCHMARK(BM_Physics2DFrame);
}  // namespace

// Each pair names a benchmark and then its baseline. The strings must match the function names
// passed to BENCHMARK, so a renamed function has to be renamed here too.
int main(int argc, char** argv) {
    return RunBenchmarksWithRatios(argc, argv,
                                   {{"BM_RaycastNonAlloc", "BM_RaycastBaseline"},
                                    {"BM_RaycastAll", "BM_RaycastBaseline"},
                                    {"BM_Physics2DFrame", "BM_Box2DStepBaseline"}});
}
