// Content playback on the game's own templates and configuration: heap allocations per frame
// while a dialogue line waits for the player's confirmation (the goal is none), and per typed
// character while a line is typed, with the story panel, the audio manager (the typing sound) and
// the game's platform (headless) in the frame. The time of a waiting frame is shown against an idle
// frame of the same world with no story running, measured in the same run. Run:
// build/release/bench/story/novels_story_bench
//
// Allocations are counted on the frame's thread through the global operator new, by the counter
// of bench/support (the C allocator's callers here are OpenAL and SDL, which a headless run on a
// loopback device keeps out of the frame). Drawing is not part of these figures: the render bench
// measures it.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "audio/AudioManager.h"
#include "bench/support/AllocationCounter.h"
#include "engine/app/Platform.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/data/ResourcePath.h"
#include "engine/store/StorePath.h"
#include "game/GameManager.h"
#include "game/GlobalConfig.h"
#include "game/SaveManager.h"
#include "story/NovelsContent.h"
#include "story/NovelsManager.h"
#include "story/NovelsNodeData.h"
#include "story_ui/UINovelsPanel.h"
#include "story_ui/UIPopupWindow.h"

namespace {

using Novels::DialogueContent;
using Novels::NovelsNodeData;

constexpr double kDt = 1.0 / 60;

// The operator new calls of this thread since it was made.
class Counted {
public:
    uint64_t Count() const { return (ThisThreadAllocations() - _start).News; }

private:
    ThreadAllocations _start = ThisThreadAllocations();
};

// What a story scene opened on its own has, as the game's boot builds it: the platform (headless,
// the mix rendered into memory), the UI root (with the popup window), the audio manager and the
// story panel from the game's templates, the game's global configuration (its typing sound and
// its speakers), a save record in a file of its own, and a runner to host the node.
struct World {
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("novels-story-bench-" + std::to_string(getpid()));
    std::unique_ptr<stage::Platform> platform;
    UINovelsPanel* panel = nullptr;
    NovelsManager* runner = nullptr;
    NovelsNodeData node;

    World() {
        std::filesystem::create_directories(folder);
        stage::SetStorePath(folder / "save.db");
        stage::ResourcePath::SetRoot(NOVELS_CONTENT_DIR);
        platform = std::make_unique<stage::Platform>(
            stage::PlatformDef{.Display = stage::PlatformDisplay::Headless,
                               .FixedDelta = kDt,
                               .Audio = stage::PlatformAudio::Loopback});
        SaveManager::CreateInstance();
        GameManager::CreateUIRoot();
        GameManager::CreateAudioManager();
        if (stage::SceneObject* object = GameManager::CreateNovelsPanel()) {
            object->SetActive(true);
            panel = object->Get<UINovelsPanel>();
        }
        runner = &GameManager::CreateNovelsManager(platform->GetScene());
        if (!panel || !UIPopupWindow::Instance() || !GlobalConfig::Instance()) {
            std::fprintf(stderr,
                         "the story panel, the popup window or the global configuration does "
                         "not load\n");
            std::abort();
        }
    }
    ~World() {
        platform->GetScene().Destroy(runner->Object());
        Frame();
        platform.reset();
        SaveManager::DestroyInstance();
        std::filesystem::remove_all(folder);
    }

    void Frame() { platform->Step(); }

    // A line as the story writes one: a speaker on the left, typed, waiting for the player.
    stage::RoutineHandle Say(std::string text) {
        auto line = std::make_shared<DialogueContent>();
        line->ShowStr = "Mira_Left";
        line->Str = std::move(text);
        node.Contents = {line};
        return runner->StartRoutine(node.Run());
    }
    bool Waiting() const { return panel->Image_NextStepTip->Object().ActiveSelf(); }
    void UntilWaiting() {
        for (int i = 0; i < 100000 && !Waiting(); ++i)
            Frame();
    }
    void Confirm(const stage::RoutineHandle& line) {
        runner->IsAcceptConfirm = true;
        for (int i = 0; i < 1000 && line.IsRunning(); ++i)
            Frame();
    }
};

const std::string kLine =
    "The lamp wants a hand on the crank every four hours. Her hands. After the storm, nobody "
    "knew the way of it, and the boats came home by guesswork and by prayer.";

// The same world with nothing running: the frame a waiting line is compared with.
void IdleFrame(benchmark::State& state) {
    World world;
    for (int i = 0; i < 120; ++i)
        world.Frame();
    uint64_t allocations = 0;
    for (auto _ : state) {
        Counted counted;
        world.Frame();
        allocations += counted.Count();
    }
    state.counters["allocs/frame"] =
        benchmark::Counter(double(allocations) / double(state.iterations()));
}
BENCHMARK(IdleFrame);

// A line typed out, its speaker shown and the tip up: every frame tests the confirmation flag.
void WaitingForConfirmation(benchmark::State& state) {
    World world;
    stage::RoutineHandle line = world.Say(kLine);
    world.UntilWaiting();
    // Past the fades and sounds the line started.
    for (int i = 0; i < 120; ++i)
        world.Frame();
    uint64_t allocations = 0;
    for (auto _ : state) {
        Counted counted;
        world.Frame();
        allocations += counted.Count();
    }
    if (!line.IsRunning()) state.SkipWithError("the line stopped waiting");
    state.counters["allocs/frame"] =
        benchmark::Counter(double(allocations) / double(state.iterations()));
}
BENCHMARK(WaitingForConfirmation);

// Whole lines typed at one character per frame (a typing interval shorter than a frame), from
// the first step to the full text, the frames between the steps included. The speaker's 0.3 s
// is not counted. The first line warms the caches (glyphs, sound sources, routine frames).
void TypingPerCharacter(benchmark::State& state) {
    World world;
    SaveManager::Instance()->Cfg->CharSpeed = 1;
    const size_t length = kLine.size();
    auto typeOne = [&](uint64_t* allocations) {
        stage::RoutineHandle line = world.Say(kLine);
        // The speaker takes 0.3 s to show; typing starts after it.
        while (world.panel->Text_Dialog->GetText().empty() && !world.Waiting())
            world.Frame();
        {
            Counted counted;
            while (!world.Waiting())
                world.Frame();
            if (allocations) *allocations += counted.Count();
        }
        world.Confirm(line);
    };
    typeOne(nullptr);
    uint64_t allocations = 0;
    for (auto _ : state)
        typeOne(&allocations);
    state.counters["allocs/char"] =
        benchmark::Counter(double(allocations) / double(state.iterations()) / double(length));
    state.counters["chars/line"] = double(length);
}
BENCHMARK(TypingPerCharacter)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
