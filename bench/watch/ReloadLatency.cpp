// Time from saving a changed section file to its new line on screen with --watch, as an author
// sees it: the game runs headless on a copy of the content, its frames paced by the wall clock at
// 60 a second as a window paces them; the section being played is saved anew with another line,
// and the wall time is taken until the game has restarted the section (its reload event) and
// until the new line is whole on screen (its line event). The section is the content's own
// "Story/Ch1/Keeper" cut to one line shown without typing, so that the figure is the watch's and
// the restart's, not the story's own pauses.
//   novels_reload_latency [--poll] [RUNS]      (default 9 runs; --poll: the fallback that scans
//                                               the folder once a second instead of inotify)
// Printed: the median and the largest of the runs, in milliseconds; the goal is under 1000.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/GameSession.h"
#include "engine/core/Log.h"
#include "engine/data/ResourcePath.h"
#include "engine/store/StorePath.h"
#include "game/SaveManager.h"
#include "game/Transcript.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kDt = 1.0 / 60;

void WriteSection(const std::filesystem::path& file, const std::string& line) {
    std::ofstream out(file, std::ios::trunc);
    out << R"({"$type": "NovelsSectionData", "EventNodes": [{"$type": "NovelsNodeData", )"
        << R"("Contents": [{"$type": "DialogueContent", "TextEffect": "None", "Str": ")" << line
        << R"("}]}]})";
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    bool poll = false;
    int runs = 9;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--poll")
            poll = true;
        else
            runs = std::max(1, std::atoi(argv[i]));
    }
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("novels-reload-latency-" + std::to_string(getpid()));
    const std::filesystem::path content = folder / "content";
    std::filesystem::create_directories(folder);
    std::filesystem::copy(NOVELS_CONTENT_DIR, content, std::filesystem::copy_options::recursive);
    const std::filesystem::path section = content / "Story/Ch1/Keeper.json";
    WriteSection(section, "Line 0");
    stage::ResourcePath::SetRoot(content);
    stage::SetStorePath(folder / "save.db");
    stage::Log::SetEcho(false);

    std::string error;
    std::unique_ptr<GameSession> game = GameSession::Open(
        {.Platform = {.Display = stage::PlatformDisplay::Headless,
                      .FixedDelta = kDt,
                      .Audio = stage::PlatformAudio::None},
         .KeepTranscript = true,
         .StartAt = {{1, 1}},
         .Watch = true,
         .Reload = {.Method = poll ? stage::WatchMethod::Poll : stage::WatchMethod::Notify}},
        error);
    if (!game) {
        std::fprintf(stderr, "novels_reload_latency: %s\n", error.c_str());
        return 1;
    }
    std::string lastLine;
    bool restarted = false;
    game->GetTranscript()->AddObserver([&](const Transcript::Event& event) {
        if (event.Name == "line") lastLine = std::string(event.Find("text")->Value);
        if (event.Name == "reload" && event.Find("result")->Value == "restarted") restarted = true;
    });

    // One frame every 1/60 s of wall time, as the windowed loop paces them.
    Clock::time_point next = Clock::now();
    auto frame = [&] {
        game->Step();
        next += std::chrono::microseconds(16667);
        std::this_thread::sleep_until(next);
    };
    auto runUntil = [&](auto done, int frames = 600) {
        for (int i = 0; i < frames; ++i) {
            frame();
            if (done()) return true;
        }
        return false;
    };
    if (!runUntil([&] { return lastLine == "Line 0"; })) {
        std::fprintf(stderr, "novels_reload_latency: the first line never showed\n");
        return 1;
    }

    std::vector<double> toRestart, toLine;
    for (int run = 1; run <= runs; ++run) {
        // Saves come at varied points of a poll's second: half a second or more apart.
        runUntil([] { return false; }, 30 + (run * 11) % 60);
        const std::string line = "Line " + std::to_string(run);
        restarted = false;
        const Clock::time_point saved = Clock::now();
        WriteSection(section, line);
        std::optional<double> restartMs;
        const bool shown = runUntil([&] {
            if (restarted && !restartMs)
                restartMs = std::chrono::duration<double, std::milli>(Clock::now() - saved).count();
            return lastLine == line;
        });
        if (!shown || !restartMs) {
            std::fprintf(stderr, "novels_reload_latency: run %d: the new line never showed\n", run);
            return 1;
        }
        toRestart.push_back(*restartMs);
        toLine.push_back(std::chrono::duration<double, std::milli>(Clock::now() - saved).count());
    }
    game.reset();
    SaveManager::DestroyInstance();
    std::filesystem::remove_all(folder);

    std::printf("%s, save to restart:  median %.1f ms, largest %.1f ms (%d runs)\n",
                poll ? "poll" : "inotify", Median(toRestart),
                *std::max_element(toRestart.begin(), toRestart.end()), runs);
    std::printf("%s, save to new line: median %.1f ms, largest %.1f ms (goal: under 1000 ms)\n",
                poll ? "poll" : "inotify", Median(toLine),
                *std::max_element(toLine.begin(), toLine.end()));
    return 0;
}
