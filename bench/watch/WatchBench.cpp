// The cost of --watch while nothing changes: a frame of the whole game waiting on a line, with
// the watch and the error strip and without them (the baseline, measured in the same run), and
// the watch's own check alone. Heap allocations are counted on the frame's thread (the goal for
// the watch is none). Run: build/release/bench/watch/novels_watch_bench
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/GameSession.h"
#include "authoring/ContentReload.h"
#include "bench/support/AllocationCounter.h"
#include "bench/support/Ratios.h"
#include "engine/core/Log.h"
#include "engine/data/ResourcePath.h"
#include "engine/store/StorePath.h"
#include "game/SaveManager.h"
#include "game/Transcript.h"

namespace {

constexpr double kDt = 1.0 / 60;

// The game as `novels --headless --start 1 1 [--watch]` opens it, run until the first line of
// the section waits for the player.
struct WaitingGame {
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("novels-watch-bench-" + std::to_string(getpid()));
    std::unique_ptr<GameSession> session;

    explicit WaitingGame(bool watch) {
        std::filesystem::create_directories(folder);
        std::filesystem::remove(folder / "save.db");
        stage::SetStorePath(folder / "save.db");
        stage::ResourcePath::SetRoot(NOVELS_CONTENT_DIR);
        stage::Log::SetEcho(false);
        std::string error;
        session = GameSession::Open({.Platform = {.Display = stage::PlatformDisplay::Headless,
                                                  .FixedDelta = kDt,
                                                  .Audio = stage::PlatformAudio::Loopback},
                                     .KeepTranscript = true,
                                     .StartAt = {{1, 1}},
                                     .Watch = watch,
                                     .ShowErrors = watch},
                                    error);
        if (!session) std::abort();
        bool waiting = false;
        session->GetTranscript()->AddObserver(
            [&waiting](const Transcript::Event& event) { waiting |= event.Name == "line"; });
        for (int frame = 0; frame < 600 && !waiting; ++frame)
            session->Step();
        if (!waiting) std::abort();
        // The typing sound and the line's own waits settle.
        for (int frame = 0; frame < 120; ++frame)
            session->Step();
    }
    ~WaitingGame() {
        session.reset();
        std::filesystem::remove_all(folder);
    }
};

void Frames(benchmark::State& state, bool watch) {
    WaitingGame game(watch);
    const ThreadAllocations before = ThisThreadAllocations();
    for (auto _ : state)
        game.session->Step();
    state.counters["allocations_per_frame"] =
        double((ThisThreadAllocations() - before).News) / double(state.iterations());
}

void BM_WaitingFrame(benchmark::State& state) {
    Frames(state, false);
}
BENCHMARK(BM_WaitingFrame);

void BM_WaitingFrameWatching(benchmark::State& state) {
    Frames(state, true);
}
BENCHMARK(BM_WaitingFrameWatching);

void BM_WatchCheckIdle(benchmark::State& state) {
    WaitingGame game(true);
    ContentReload& reload = *ContentReload::Of(game.session->GetScene());
    const ThreadAllocations before = ThisThreadAllocations();
    for (auto _ : state)
        reload.Check();
    state.counters["allocations_per_check"] =
        double((ThisThreadAllocations() - before).News) / double(state.iterations());
}
BENCHMARK(BM_WatchCheckIdle);

}  // namespace

int main(int argc, char** argv) {
    return RunBenchmarksWithRatios(
        argc, argv,
        {{"BM_WaitingFrameWatching", "BM_WaitingFrame", "goal: about 1x, and 0 allocations"}});
}
