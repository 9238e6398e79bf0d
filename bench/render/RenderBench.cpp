// Rendering and text figures:
//   TypeLine    setting a text and laying it out while a 400-character line is typed one
//               character per step: cost at step 400 against step 10, and allocations per step
//   IdleFrame   a frame in which nothing changes, with the full UI shown: heap allocations
//   FullRedraw  a full redraw of the full UI at 1920x1080 in the headless software renderer
//   TypingFrame a frame of the full UI at 1920x1080 in which the dialog line gains a character,
//               drawn where it changed, against the same frames drawn whole in the same run:
//               their cost ratio, the share of the screen drawn again and allocations per frame
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/render/FullUI.h"
#include "bench/support/AllocationCounter.h"
#include "engine/core/Scene.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

using namespace stage;

namespace {

// 400 code points of mixed Chinese and English, as a dialogue line types out.
std::vector<std::string> TypedPrefixes() {
    const std::string sentence = "我们沿着河边慢慢地走着，she said nothing at all. ";
    std::string line;
    std::vector<std::string> prefixes{""};
    while (prefixes.size() <= 400) {
        for (size_t i = 0; i < sentence.size() && prefixes.size() <= 400;) {
            size_t length = uint8_t(sentence[i]) >= 0xE0 ? 3 : 1;
            line += sentence.substr(i, length);
            i += length;
            prefixes.push_back(line);
        }
    }
    return prefixes;
}

double Seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

void TypeLine(benchmark::State& state) {
    Scene scene;
    SceneObject& canvas = scene.CreateObject("Canvas");
    canvas.AddBehaviour<Canvas>();
    canvas.AddBehaviour<RectTransform>();
    SceneObject& object = scene.CreateObject("Text_Dialog", &canvas);
    object.AddBehaviour<RectTransform>().SetSizeDelta({1600, 1000});
    Text& text = object.AddBehaviour<Text>();
    text.SetFontSize(40);
    const std::vector<std::string> prefixes = TypedPrefixes();
    // Ten steps are timed together around each point, to stay well above the clock's grain.
    constexpr int kBatch = 10;
    double early = 0, late = 0;
    uint64_t lateAllocations = 0, allAllocations = 0, lines = 0;
    for (auto _ : state) {
        text.SetText("");
        text.Layout();
        uint64_t startAllocations = HeapAllocations();
        auto started = std::chrono::steady_clock::now();
        for (size_t step = 1; step <= 400; ++step) {
            bool timedEarly = step > 10 - kBatch / 2 && step <= 10 + kBatch / 2;
            bool timedLate = step > 400 - kBatch;
            auto before = std::chrono::steady_clock::now();
            uint64_t allocationsBefore = HeapAllocations();
            text.SetText(prefixes[step]);
            benchmark::DoNotOptimize(text.Layout());
            auto after = std::chrono::steady_clock::now();
            if (timedEarly) early += Seconds(after - before);
            if (timedLate) {
                late += Seconds(after - before);
                lateAllocations += HeapAllocations() - allocationsBefore;
            }
        }
        state.SetIterationTime(Seconds(std::chrono::steady_clock::now() - started));
        allAllocations += HeapAllocations() - startAllocations;
        lines = text.Layout()->Lines().size();
    }
    double iterations = double(state.iterations());
    state.counters["step10_ns"] = early / (iterations * kBatch) * 1e9;
    state.counters["step400_ns"] = late / (iterations * kBatch) * 1e9;
    state.counters["ratio_400_to_10"] = late / early;
    state.counters["allocs_per_step"] = double(allAllocations) / (iterations * 400);
    state.counters["allocs_per_step_near_400"] = double(lateAllocations) / (iterations * kBatch);
    state.counters["lines"] = double(lines);
}
BENCHMARK(TypeLine)->UseManualTime()->Unit(benchmark::kMicrosecond);

// A window on SDL's offscreen driver, so the frame takes the windowed path (events pumped,
// drawing skipped because nothing changed).
void IdleFrame(benchmark::State& state) {
    Scene scene;
    auto& renderer = scene.AddSystem<Renderer>(
        scene, RendererDef{.Headless = false, .Width = 1920, .Height = 1080});
    BuildFullUI(scene);
    for (int i = 0; i < 10; ++i)
        scene.Frame(1.0 / 60);  // first draw, caches warm
    uint64_t presented = renderer.FramesPresented();
    uint64_t allocations = HeapAllocations();
    for (auto _ : state)
        scene.Frame(1.0 / 60);
    state.counters["allocs_per_frame"] =
        double(HeapAllocations() - allocations) / double(state.iterations());
    state.counters["frames_drawn"] = double(renderer.FramesPresented() - presented);
    state.counters["windowed"] = renderer.Headless() ? 0 : 1;
}
BENCHMARK(IdleFrame);

void FullRedraw(benchmark::State& state) {
    Scene scene;
    auto& renderer = scene.AddSystem<Renderer>(
        scene, RendererDef{.Headless = true, .Width = 1920, .Height = 1080});
    BuildFullUI(scene);
    renderer.DrawFrame();  // textures and glyphs made once
    for (auto _ : state)
        renderer.DrawFrame();
}
BENCHMARK(FullRedraw)->Unit(benchmark::kMillisecond);

// Both kinds of frame are timed over the same 400 steps of typing, taking turns in batches, so
// that the ratio holds under the same machine load. Glyphs are made in a first pass.
void TypingFrame(benchmark::State& state) {
    Scene scene;
    auto& renderer = scene.AddSystem<Renderer>(
        scene, RendererDef{.Headless = true, .Width = 1920, .Height = 1080});
    Text& dialog = BuildFullUI(scene);
    const std::vector<std::string> prefixes = TypedPrefixes();
    for (const std::string& prefix : prefixes) {
        dialog.SetText(prefix);
        renderer.DrawFrame(Redraw::Changed);
    }
    constexpr size_t kBatch = 20;
    double changed = 0, whole = 0, share = 0;
    uint64_t allocations = 0, frames = 0;
    for (auto _ : state) {
        auto started = std::chrono::steady_clock::now();
        for (size_t first = 1; first + kBatch <= prefixes.size(); first += kBatch) {
            for (Redraw how : {Redraw::Whole, Redraw::Changed}) {
                dialog.SetText(prefixes[first - 1]);
                renderer.DrawFrame(Redraw::Whole);
                uint64_t allocationsBefore = HeapAllocations();
                auto before = std::chrono::steady_clock::now();
                for (size_t step = first; step < first + kBatch; ++step) {
                    dialog.SetText(prefixes[step]);
                    renderer.DrawFrame(how);
                    if (how == Redraw::Changed) share += double(renderer.LastRedrawnArea());
                }
                double spent = Seconds(std::chrono::steady_clock::now() - before);
                (how == Redraw::Changed ? changed : whole) += spent;
                if (how == Redraw::Changed) {
                    allocations += HeapAllocations() - allocationsBefore;
                    frames += kBatch;
                }
            }
        }
        state.SetIterationTime(Seconds(std::chrono::steady_clock::now() - started));
    }
    state.counters["typing_frame_us"] = changed / double(frames) * 1e6;
    state.counters["full_frame_us"] = whole / double(frames) * 1e6;
    state.counters["ratio_typing_to_full"] = changed / whole;
    state.counters["redrawn_share"] = share / double(frames) / (1920.0 * 1080.0);
    state.counters["allocs_per_typing_frame"] = double(allocations) / double(frames);
}
BENCHMARK(TypingFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // No display is needed: windows go to SDL's offscreen driver.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
