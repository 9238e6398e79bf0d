// The input manager's per-frame step while a finger is held and dragged over 100 registered
// targets (60 UI elements, each also a selection target, and 40 colliders): heap allocations
// per step after warm-up (goal 0) and per whole frame; the step's time against one UI ray cast at
// the pointer (the least a step with enter and exit can cost) and the frame's time against the
// same world without the manager, all measured in the same process. Run:
//   build/release/bench/input_manager/novels_input_bench --benchmark_repetitions=5
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "bench/support/AllocationCounter.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "input/InputListenerManager.h"

namespace {

using namespace stage;

constexpr double kDt = 1.0 / 60;
constexpr int kWarmUpFrames = 300;
constexpr int kUIRows = 6, kUIColumns = 10, kColliders = 40;

uint64_t Allocations() {
    return HeapAllocations();
}

// Counts the allocations and the time spent between its update and the next one's. Placed
// right before the manager in creation order, with nothing that updates in between, its update
// opens the span of the manager's step; a second one right after the manager closes it.
class StepMark : public Behaviour {
    STAGE_BEHAVIOUR(StepMark, Behaviour)
public:
    explicit StepMark(StepMark* opener = nullptr) : _opener(opener) {}
    uint64_t Allocated = 0;
    std::chrono::nanoseconds Spent{0};

protected:
    void Update() override {
        if (!_opener) {
            _startAllocations = Allocations();
            _start = std::chrono::steady_clock::now();
            return;
        }
        _opener->Spent += std::chrono::steady_clock::now() - _opener->_start;
        _opener->Allocated += Allocations() - _opener->_startAllocations;
    }

private:
    StepMark* _opener;
    uint64_t _startAllocations = 0;
    std::chrono::steady_clock::time_point _start;
};

// Receives every callback through methods, as game code does.
class Sink : public Behaviour {
    STAGE_BEHAVIOUR(Sink, Behaviour)
public:
    uint64_t Calls = 0;
    void Hear() { ++Calls; }
    void HearState(InputListener::State) { ++Calls; }
};

struct DragWorld {
    explicit DragWorld(bool withManager) {
        canvas.AddBehaviour<Canvas>();
        canvas.AddBehaviour<RectTransform>();
        EventSystem::Of(scene);
        SceneObject& cameraObject = scene.CreateObject("Main Camera");
        cameraObject.GetTransform().SetLocalPosition({0, 0, -10});
        cameraObject.AddBehaviour<Camera>();
        sink = &scene.CreateObject("Sink").AddBehaviour<Sink>();
        if (withManager) {
            opener = &scene.CreateObject("Open").AddBehaviour<StepMark>();
            manager = InputListenerManager::Instance();
        }

        auto callback = std::make_shared<InputCallback>();
        callback->PressCallBack = {sink, &Sink::Hear};
        callback->ClickCallBack = {sink, &Sink::Hear};
        callback->LongPressCallBack = {sink, &Sink::Hear};
        callback->DragCallBack = {sink, &Sink::Hear};
        callback->PointEnterCallBack = {sink, &Sink::Hear};
        callback->PointExitCallBack = {sink, &Sink::Hear};
        callback->CancelCallBack = {sink, &Sink::HearState};
        for (int row = 0; row < kUIRows; ++row)
            for (int column = 0; column < kUIColumns; ++column) {
                SceneObject& element = scene.CreateObject("Element", &canvas);
                auto& rect = element.AddBehaviour<RectTransform>();
                rect.SetAnchors({0, 0}, {0, 0});
                rect.SetSizeDelta({150, 150});
                rect.SetAnchoredPosition({150.0f + 170 * column, 100.0f + 170 * row});
                element.AddBehaviour<Image>();
                if (!withManager) continue;
                InputListenerManager::RegisterInputEvent(element, callback,
                                                         InputListenerManager::PriorityType::UI);
                InputListenerManager::RegisterSelectEvent(element, callback);
            }
        for (int i = 0; i < kColliders; ++i) {
            SceneObject& box = scene.CreateObject("Box");
            box.GetTransform().SetLocalPosition({-8.0f + 0.4f * i, -4.0f + 0.2f * i, float(i % 5)});
            box.AddBehaviour<BoxCollider>();
            if (!withManager) continue;
            InputListenerManager::RegisterInputEvent(box, callback,
                                                     InputListenerManager::PriorityType::SceneObj);
        }
        if (withManager) InputListenerManager::TouchDragCallback = [](Vec2) {};
        if (withManager) closer = &scene.CreateObject("Close").AddBehaviour<StepMark>(opener);

        // The finger comes down on an element and never lifts.
        input.Feed(InputEvent::TouchDown(1, {150, 100}));
        for (int i = 0; i < kWarmUpFrames; ++i)
            Frame();
    }

    // One frame with the finger moved along a path that sweeps the grid, crossing elements.
    void Frame() {
        ++_step;
        Vec2 at{150.0f + float((_step * 13) % 1600), 100.0f + float((_step * 7) % 900)};
        input.Feed(InputEvent::TouchMove(1, at));
        scene.Frame(kDt);
    }

    Scene scene;
    SceneObject& canvas = scene.CreateObject("Canvas");
    Input& input = Input::Of(scene);
    Sink* sink = nullptr;
    StepMark* opener = nullptr;
    StepMark* closer = nullptr;
    InputListenerManager* manager = nullptr;

private:
    int _step = 0;
};

void HeldDragOverTargets(benchmark::State& state) {
    // Two worlds, made one after the other; each is current while it runs its frames, and the
    // manager lives in the newer one.
    auto without = std::make_unique<DragWorld>(false);
    auto with = std::make_unique<DragWorld>(true);
    if (!with->manager->IsDrag()) state.SkipWithError("the warm-up did not become a drag");

    uint64_t frames = 0, frameAllocations = 0, baselineAllocations = 0;
    std::chrono::nanoseconds withTime{0}, withoutTime{0}, castTime{0};
    std::vector<Graphic*> hits;
    hits.reserve(16);
    EventSystem& events = *EventSystem::Current(with->scene);
    with->opener->Allocated = 0;
    with->opener->Spent = {};
    uint64_t callsBefore = with->sink->Calls;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        uint64_t a0 = Allocations();
        with->Frame();
        uint64_t a1 = Allocations();
        auto t1 = std::chrono::steady_clock::now();
        without->Frame();
        uint64_t a2 = Allocations();
        auto t2 = std::chrono::steady_clock::now();
        // The floor of any step: one UI ray cast at the pointer, which enter and exit need.
        events.RaycastAll(with->manager->CurrentPressPos(), hits);
        benchmark::DoNotOptimize(hits.data());
        auto t3 = std::chrono::steady_clock::now();
        frameAllocations += a1 - a0;
        baselineAllocations += a2 - a1;
        withTime += t1 - t0;
        withoutTime += t2 - t1;
        castTime += t3 - t2;
        ++frames;
    }
    auto ratio = [](std::chrono::nanoseconds a, std::chrono::nanoseconds b) {
        return b.count() > 0 ? double(a.count()) / double(b.count()) : 0.0;
    };
    double n = double(frames);
    state.counters["step_allocs_per_frame"] = double(with->opener->Allocated) / n;
    state.counters["frame_allocs_per_frame"] = double(frameAllocations) / n;
    state.counters["baseline_frame_allocs_per_frame"] = double(baselineAllocations) / n;
    state.counters["callbacks_per_frame"] = double(with->sink->Calls - callsBefore) / n;
    state.counters["step_time_vs_one_ui_cast"] = ratio(with->opener->Spent, castTime);
    state.counters["frame_time_vs_no_manager"] = ratio(withTime, withoutTime);
    InputListenerManager::TouchDragCallback = nullptr;
}
BENCHMARK(HeldDragOverTargets)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
