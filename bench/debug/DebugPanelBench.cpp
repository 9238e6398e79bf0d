// The debug panel's figures, with the game's own template ("Debug/TestDataView"):
//   BM_FrameWithPanel        a frame with the panel shown (its rows, its layout groups, the live
//                            line and the frame probe) against BM_FrameWithoutPanel, the same
//                            scene without it; "panel_us" is the panel's own cost per frame and
//                            "share_of_16.7ms" that cost as a share of a 60 Hz frame (goal:
//                            under 2%); "allocs_per_frame" counts the heap allocations of the
//                            panel's frames while its figures read the same (goal: 0)
//   BM_DrawWithPanel         a full redraw at 1920x1080 in the headless software renderer with
//                            the panel shown, against BM_DrawWithoutPanel: what a refresh of the
//                            line costs when it changes the text (at most twice a second)
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench/support/AllocationCounter.h"
#include "bench/support/Ratios.h"
#include "debug/BattleDebugPanel.h"
#include "debug/DebugStatsLine.h"
#include "debug/FrameProbe.h"
#include "engine/core/Scene.h"
#include "engine/data/ResourcePath.h"
#include "engine/render/Renderer.h"
#include "engine/store/StorePath.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace {

constexpr double kDt = 1.0 / 60;
constexpr double kFrameBudget = 1.0 / 60;

// A probe clock that moves by the same step at each reading, so that every frame's work reads
// the same and the line's figures keep their text.
double SteadyClock() {
    static double now = 0;
    return now += 0.001;
}

// A stand-in for the story under the panel: a canvas with a backdrop and a line of text.
void AddStory(stage::Scene& scene) {
    stage::SceneObject& canvas = scene.CreateObject("Story");
    canvas.AddBehaviour<stage::Canvas>();
    canvas.AddBehaviour<stage::RectTransform>();
    stage::SceneObject& backdrop = scene.CreateObject("Backdrop", &canvas);
    auto& rect = backdrop.AddBehaviour<stage::RectTransform>();
    rect.SetAnchors({0, 0}, {1, 1});
    rect.SetSizeDelta({0, 0});
    backdrop.AddBehaviour<stage::Image>().SetColor({0.05f, 0.06f, 0.12f, 1});
    stage::SceneObject& line = scene.CreateObject("Text_Content", &canvas);
    line.AddBehaviour<stage::RectTransform>().SetSizeDelta({1600, 200});
    line.AddBehaviour<stage::Text>().SetText(
        "The crossing took twenty minutes. Neither of us said much.");
}

struct World {
    explicit World(bool panel, bool draw) {
        if (draw)
            renderer = &scene.AddSystem<stage::Renderer>(
                scene, stage::RendererDef{.Headless = true, .Width = 1920, .Height = 1080});
        scene.AddSystem<FrameProbe>(scene, &SteadyClock);
        stage::EventSystem::Of(scene);
        AddStory(scene);
        if (panel) BattleDebugPanel::CreateDebugPanel();
        // Warm: the rows made, laid out, the line written and its glyphs cached.
        for (int i = 0; i < 120; ++i)
            scene.Frame(kDt);
    }
    ~World() { BattleDebugPanel::DestoryDebugPanel(); }

    stage::Scene scene;
    stage::Renderer* renderer = nullptr;
};

double Seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

void Frames(benchmark::State& state, bool panel) {
    World world(panel, false);
    const ThreadAllocations before = ThisThreadAllocations();
    const auto start = std::chrono::steady_clock::now();
    uint64_t frames = 0;
    for (auto _ : state) {
        world.scene.Frame(kDt);
        ++frames;
    }
    const double perFrame = Seconds(std::chrono::steady_clock::now() - start) / double(frames);
    state.counters["allocs_per_frame"] = double((ThisThreadAllocations() - before).News) / frames;
    state.counters["frame_us"] = perFrame * 1e6;
    static double withoutPanel = 0;
    if (!panel) {
        withoutPanel = perFrame;
    } else if (withoutPanel > 0) {
        state.counters["panel_us"] = (perFrame - withoutPanel) * 1e6;
        state.counters["share_of_16.7ms"] = (perFrame - withoutPanel) / kFrameBudget;
    }
}

void BM_FrameWithoutPanel(benchmark::State& state) {
    Frames(state, false);
}
void BM_FrameWithPanel(benchmark::State& state) {
    Frames(state, true);
}

void Draws(benchmark::State& state, bool panel) {
    World world(panel, true);
    for (auto _ : state)
        world.renderer->DrawFrame();
}

void BM_DrawWithoutPanel(benchmark::State& state) {
    Draws(state, false);
}
void BM_DrawWithPanel(benchmark::State& state) {
    Draws(state, true);
}

// The baseline first: the panel's figure is read against it.
BENCHMARK(BM_FrameWithoutPanel)->MinTime(0.5);
BENCHMARK(BM_FrameWithPanel)->MinTime(0.5);
BENCHMARK(BM_DrawWithoutPanel);
BENCHMARK(BM_DrawWithPanel);

}  // namespace

int main(int argc, char** argv) {
    stage::ResourcePath::SetRoot(NOVELS_CONTENT_DIR);
    return RunBenchmarksWithRatios(argc, argv,
                                   {{"BM_FrameWithPanel", "BM_FrameWithoutPanel"},
                                    {"BM_DrawWithPanel", "BM_DrawWithoutPanel"}});
}
