// Frame loop overhead, routine resume cost and heap allocations per frame, each against a plain
// baseline measured in the same process. Run:
//   build/release/bench/core/stage_core_bench --benchmark_repetitions=9
//       --benchmark_enable_random_interleaving=true
#include <benchmark/benchmark.h>

#include <atomic>
#include <coroutine>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "bench/core/Baseline.h"
#include "bench/support/AllocationCounter.h"
#include "bench/support/Ratios.h"
#include "engine/core/Scene.h"

namespace {

using namespace stage;

constexpr int kCount = 10000;
constexpr double kDt = 1.0 / 60;

class EmptyUpdate : public Behaviour {
    STAGE_BEHAVIOUR(EmptyUpdate, Behaviour)
protected:
    // A compiler barrier that emits no instructions but keeps the body from being treated as
    // empty. The baseline's Tick has the same body, so the difference in time is the scene's own
    // dispatch.
    void Update() override { benchmark::ClobberMemory(); }
};

void BM_VirtualCalls(benchmark::State& state) {
    std::vector<std::unique_ptr<Tickable>> owned;
    // The timed loop walks plain pointers, while owned keeps the objects alive until the benchmark
    // returns.
    std::vector<Tickable*> items;
    for (int i = 0; i < kCount; ++i) {
        owned.push_back(MakeTickable());
        items.push_back(owned.back().get());
    }
    for (auto _ : state)
        for (Tickable* item : items)
            item->Tick();
}
BENCHMARK(BM_VirtualCalls);

void BM_FrameWithEmptyUpdates(benchmark::State& state) {
    Scene scene;
    for (int i = 0; i < kCount; ++i)
        scene.CreateObject("B").AddBehaviour<EmptyUpdate>();
    // One untimed frame, so that whatever the scene does only on its first frame stays out of the
    // figure.
    scene.Frame(kDt);
    for (auto _ : state)
        scene.Frame(kDt);
}
BENCHMARK(BM_FrameWithEmptyUpdates);

// Raw coroutine handles resumed in a loop: the floor for any routine scheduler.
struct RawTask {
    struct promise_type {
        RawTask get_return_object() {
            return {std::coroutine_handle<promise_type>::from_promise(*this)};
        }
        // Creating the coroutine runs none of its body; the first resume enters the loop.
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::abort(); }
    };
    // Not owning: RawTask has no destructor, so the coroutine frame outlives it and whoever takes
    // the handle must destroy it.
    std::coroutine_handle<promise_type> Handle;
};

RawTask RawLoop() {
    // Never finishes, so the handle can be resumed any number of times without asking whether it
    // is done.
    for (;;) {
        benchmark::ClobberMemory();
        co_await std::suspend_always{};
    }
}

void BM_RawCoroutineResume(benchmark::State& state) {
    std::vector<std::coroutine_handle<>> handles;
    for (int i = 0; i < kCount; ++i)
        handles.push_back(RawLoop().Handle);
    for (auto _ : state)
        for (auto handle : handles)
            handle.resume();
    // Nothing else frees these frames. Each is suspended at its co_await or its start, the only
    // state in which destroy is allowed.
    for (auto handle : handles)
        handle.destroy();
    // Counts single resumes: 10 iterations report 100000 items, which gives a rate per routine
    // rather than per pass.
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_RawCoroutineResume);

class Waiter : public Behaviour {
    STAGE_BEHAVIOUR(Waiter, Behaviour)
public:
    Routine EveryFrame() {
        for (;;) {
            benchmark::ClobberMemory();
            co_await NextFrame();
        }
    }
    Routine EverySoOften(double seconds) {
        for (;;)
            co_await Seconds(seconds);
    }
};

void BM_RoutineResume(benchmark::State& state) {
    Scene scene;
    Waiter& host = scene.CreateObject("Host").AddBehaviour<Waiter>();
    // All 10000 routines run on one host, so the frame's cost is that of resuming them and not of
    // visiting many behaviours.
    for (int i = 0; i < kCount; ++i)
        host.StartRoutine(host.EveryFrame());
    scene.Frame(kDt);
    for (auto _ : state)
        scene.Frame(kDt);
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_RoutineResume);

// A steady state: behaviours updating, routines waiting on frames and on seconds.
void BM_SteadyFrameAllocations(benchmark::State& state) {
    Scene scene;
    for (int i = 0; i < 1000; ++i) {
        Waiter& waiter = scene.CreateObject("W").AddBehaviour<Waiter>();
        scene.CreateObject("U").AddBehaviour<EmptyUpdate>();
        waiter.StartRoutine(waiter.EveryFrame());
        // Waits run from 0.05 s (i = 0, 50, 100...) to 0.099 s (i = 49, 99...), about 3 to 6
        // frames at 60 Hz, so the wake-ups spread over different frames.
        waiter.StartRoutine(waiter.EverySoOften(0.05 + 0.001 * (i % 50)));
    }
    for (int i = 0; i < 120; ++i)
        scene.Frame(kDt);  // warm-up: lists reach their size
    // Read after the warm-up, so the difference taken below leaves out building the scene and
    // growing its lists.
    uint64_t before = HeapAllocations();
    int64_t frames = 0;
    for (auto _ : state) {
        scene.Frame(kDt);
        ++frames;
    }
    uint64_t counted = HeapAllocations() - before;
    state.counters["allocs_per_frame"] = frames ? double(counted) / double(frames) : 0;
}
BENCHMARK(BM_SteadyFrameAllocations);

}  // namespace

int main(int argc, char** argv) {
    // Each entry names the measured benchmark, then its baseline, then the goal for their ratio.
    // The names must match the registered functions.
    return RunBenchmarksWithRatios(
        argc, argv,
        {{"BM_FrameWithEmptyUpdates", "BM_VirtualCalls", "goal: at most 2x"},
         {"BM_RoutineResume", "BM_RawCoroutineResume", "goal: at most 3x"}});
}
