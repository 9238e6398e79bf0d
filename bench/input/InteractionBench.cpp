// Costs of the interactive half of the UI, each against a baseline in the same process:
//   IdleFrame      a frame with nothing happening on a UI of buttons, a slider, a toggle, a
//                  scroll view, an input field and settled animators, with the input layer,
//                  the event system, the tween and animator systems: time against the same
//                  graphics without any of them, and heap allocations per frame (goal 0)
//   TapFrame       a frame that carries a tap's press or release on a button: time against
//                  the idle frame, allocations per frame
//   RunningTweens  a frame advancing 100 fades: time per frame, allocations per frame (goal 0)
// Run:
//   build/release/bench/input/stage_input_bench --benchmark_repetitions=5
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/support/AllocationCounter.h"
#include "engine/anim/Animator.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/tween/Fades.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"

using namespace stage;

namespace {

constexpr double kDt = 1.0 / 60;

std::shared_ptr<AnimatorController> PortraitController() {
    auto controller = std::make_shared<AnimatorController>();
    controller->Parameters.push_back({"State", AnimParameterType::Int, 1});
    AnimState shown;
    shown.Name = "Shown";
    AnimTrack track;
    track.Property = AnimProperty::Alpha;
    track.Keys = {{0, {}}, {0.2f, {1}}};
    shown.Clip.Tracks.push_back(track);
    controller->States.push_back(shown);
    return controller;
}

SceneObject& Rect(Scene& scene, SceneObject& parent, const std::string& name, Vec2 centre,
                  Vec2 size) {
    SceneObject& object = scene.CreateObject(name, &parent);
    auto& rect = object.AddBehaviour<RectTransform>();
    rect.SetAnchors({0, 0}, {0, 0});
    rect.SetAnchoredPosition(centre);
    rect.SetSizeDelta(size);
    object.AddBehaviour<Image>();
    return object;
}

// 30 buttons in a grid, a slider, a toggle, a scroll view, an input field and three portraits
// with animators; `interactive` false builds the same graphics without widgets or systems.
void BuildUI(Scene& scene, bool interactive) {
    if (interactive) EventSystem::Of(scene);
    SceneObject& canvas = scene.CreateObject("Canvas");
    canvas.AddBehaviour<Canvas>();
    canvas.AddBehaviour<RectTransform>();
    for (int i = 0; i < 30; ++i) {
        SceneObject& button =
            Rect(scene, canvas, "Button_" + std::to_string(i),
                 {100 + float(i % 6) * 300, 100 + float(i / 6) * 150}, {200, 100});
        if (interactive) button.AddBehaviour<Button>().OnClick.AddListener([] {});
    }
    SceneObject& slider = Rect(scene, canvas, "Slider_BGM", {960, 900}, {600, 40});
    SceneObject& toggle = Rect(scene, canvas, "Toggle_IsSkip", {1500, 900}, {60, 60});
    SceneObject& scroll = Rect(scene, canvas, "Scroll", {400, 900}, {400, 200});
    SceneObject& content = Rect(scene, scroll, "Content", {0, 0}, {800, 200});
    SceneObject& field = Rect(scene, canvas, "m_Input", {1500, 1000}, {300, 60});
    if (interactive) {
        slider.AddBehaviour<Slider>().SetRange(0, 100);
        toggle.AddBehaviour<Toggle>();
        scroll.AddBehaviour<ScrollView>().Content = content.Get<RectTransform>();
        field.AddBehaviour<InputField>();
    }
    for (int i = 0; i < 3; ++i) {
        SceneObject& portrait = Rect(scene, canvas, "Image_Chara" + std::to_string(i),
                                     {500 + float(i) * 400, 600}, {300, 500});
        if (interactive) portrait.AddBehaviour<Animator>().SetController(PortraitController());
    }
}

void IdleFrame(benchmark::State& state) {
    bool interactive = state.range(0) != 0;
    Scene scene;
    BuildUI(scene, interactive);
    for (int i = 0; i < 60; ++i)  // past the animators' clips, into a steady state
        scene.Frame(kDt);
    uint64_t before = HeapAllocations();
    int64_t frames = 0;
    for (auto _ : state) {
        scene.Frame(kDt);
        ++frames;
    }
    state.counters["allocs/frame"] = double(HeapAllocations() - before) / double(frames);
    state.SetLabel(interactive ? "interactive UI" : "baseline: the same graphics, no widgets");
}
BENCHMARK(IdleFrame)->Arg(0)->Arg(1);

void TapFrame(benchmark::State& state) {
    Scene scene;
    BuildUI(scene, true);
    Input& input = Input::Of(scene);
    for (int i = 0; i < 60; ++i)
        scene.Frame(kDt);
    uint64_t before = HeapAllocations();
    int64_t frames = 0;
    bool down = false;
    for (auto _ : state) {
        // Alternate press and release frames on the first button.
        if (!down)
            input.Feed(InputEvent::TouchDown(1, {100, 100}));
        else
            input.Feed(InputEvent::TouchUp(1, {100, 100}));
        down = !down;
        scene.Frame(kDt);
        ++frames;
    }
    state.counters["allocs/frame"] = double(HeapAllocations() - before) / double(frames);
}
BENCHMARK(TapFrame);

void RunningTweens(benchmark::State& state) {
    Scene scene;
    std::vector<Image*> images;
    SceneObject& canvas = scene.CreateObject("Canvas");
    canvas.AddBehaviour<Canvas>();
    canvas.AddBehaviour<RectTransform>();
    for (int i = 0; i < 100; ++i)
        images.push_back(
            Rect(scene, canvas, "Fade_" + std::to_string(i), {10, 10}, {10, 10}).Get<Image>());
    // Endless fades, so every measured frame advances all of them.
    for (Image* image : images) {
        TweenDef def;
        def.Getter = [image] { return image->Alpha(); };
        def.Setter = [image](float a) { image->SetAlpha(a); };
        def.To = 0;
        def.Duration = 1;
        def.Loops = -1;
        def.Looping = LoopMode::Yoyo;
        def.Target = Ref<Entity>(image);
        Tween::To(std::move(def));
    }
    scene.Frame(kDt);
    uint64_t before = HeapAllocations();
    int64_t frames = 0;
    for (auto _ : state) {
        scene.Frame(kDt);
        ++frames;
    }
    state.counters["allocs/frame"] = double(HeapAllocations() - before) / double(frames);
}
BENCHMARK(RunningTweens);

}  // namespace

BENCHMARK_MAIN();
