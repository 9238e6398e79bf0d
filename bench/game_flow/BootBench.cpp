// Boot to the first drawn title frame, then quit: the game's own executable, started afresh for
// every run with a new save database, measured from the outside as a player would feel it.
//   novels_boot_bench [RUNS]      (default 9 runs)
// Each round runs, one after the other (so that a change in the machine's load touches all of
// them alike):
// - the game headless: its script asks for the title's frame (`frame title`: drawn offscreen
//   and hashed, no picture encoded) as soon as the title is entered, then quits;
// - with a display: the game in a window, which draws and shows the title in the frame that
//   enters it, and quits on the frame after;
// - with a display and LÖVE (`love`) installed: a ten-line LÖVE program at 1920x1080 that draws
//   one line of text and quits, the baseline of the goals;
// - `novels --help`: the process and its libraries, no game.
// Printed: the median wall time and peak resident memory of each, and their ratios (the goals:
// headless at most 0.25x LÖVE's window run, the window at most 0.5x, its memory at most 1x).
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "bench/support/ProcessRun.h"

namespace {

struct Sample {
    double Milliseconds = 0;
    long PeakKilobytes = 0;
};

Sample Run(const std::vector<std::string>& args, const std::vector<std::string>& environment = {}) {
    const bench::ProcessSample run = bench::RunProcess(args, "novels_boot_bench", environment);
    return {run.WallSeconds * 1000, run.PeakKilobytes};
}

template <typename T>
T Median(std::vector<T> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

Sample MedianOf(const std::vector<Sample>& samples) {
    std::vector<double> times;
    std::vector<long> peaks;
    for (const Sample& sample : samples) {
        times.push_back(sample.Milliseconds);
        peaks.push_back(sample.PeakKilobytes);
    }
    return {Median(times), Median(peaks)};
}

// LÖVE drawing its first line, as a player of a LÖVE game would first see something.
void WriteLove(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "conf.lua") << "function love.conf(t)\n"
                                       << "  t.window.width = 1920\n"
                                       << "  t.window.height = 1080\n"
                                       << "  t.window.vsync = 1\n"
                                       << "end\n";
    std::ofstream(folder / "main.lua")
        << "local drawn = false\n"
        << "function love.draw()\n"
        << "  love.graphics.print(\"The crossing took twenty minutes. Neither of us said "
           "much.\", 100, 100)\n"
        << "  drawn = true\n"
        << "end\n"
        << "function love.update(dt)\n"
        << "  if drawn then love.event.quit() end\n"
        << "end\n";
}

void Print(const char* name, const Sample& sample) {
    std::printf("  %-26s %8.1f ms  %8ld KB peak\n", name, sample.Milliseconds,
                sample.PeakKilobytes);
}

void PrintRatio(const char* name, const Sample& a, const Sample& b, const char* goal) {
    std::printf("  %-26s %8.2f x     %8.2f x memory%s\n", name, a.Milliseconds / b.Milliseconds,
                double(a.PeakKilobytes) / double(b.PeakKilobytes), goal);
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 9;
    for (int i = 1; i < argc; ++i)
        runs = std::max(1, std::atoi(argv[i]));
    // No sound card is needed, and none is waited for.
    setenv("ALSOFT_DRIVERS", "null", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    const char* display = std::getenv("DISPLAY");
    const bool window = display && *display;
    const bool withLove = window && bench::OnPath("love");

    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("novels-boot-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::filesystem::path headlessScript = folder / "title-headless.txt";
    std::ofstream(headlessScript) << "after title state=entered\n0 frame title\n0 quit\n";
    const std::filesystem::path windowScript = folder / "title-window.txt";
    std::ofstream(windowScript) << "after title state=entered\n0 quit\n";
    const std::filesystem::path love = folder / "love";
    if (withLove) WriteLove(love);

    auto game = [&](int run, const char* kind, const std::filesystem::path& script) {
        const std::string save =
            (folder / ("save-" + std::string(kind) + "-" + std::to_string(run) + ".db")).string();
        return std::vector<std::string>{
            NOVELS_BINARY, "--content",     NOVELS_CONTENT,
            "--input",     script.string(), "--save",
            save,          "--shots",       (folder / "shots").string()};
    };
    std::vector<Sample> headless, windowed, loveWindow, baseline;
    for (int run = 0; run < runs; ++run) {
        std::vector<std::string> args = game(run, "headless", headlessScript);
        args.push_back("--headless");
        headless.push_back(Run(args, {"SDL_VIDEODRIVER=offscreen"}));
        if (window) windowed.push_back(Run(game(run, "window", windowScript)));
        if (withLove) loveWindow.push_back(Run({"love", love.string()}));
        baseline.push_back(Run({NOVELS_BINARY, "--help"}));
    }
    std::filesystem::remove_all(folder);

    std::printf("boot to the first drawn title frame and quit (median of %d runs, interleaved):\n",
                runs);
    const Sample bare = MedianOf(baseline);
    const Sample head = MedianOf(headless);
    Print("game, headless:", head);
    std::optional<Sample> shown, drawn;
    if (window) Print("game, window:", *(shown = MedianOf(windowed)));
    if (withLove) Print("LOVE, window, one line:", *(drawn = MedianOf(loveWindow)));
    Print("novels --help:", bare);
    if (drawn) {
        PrintRatio("headless / LOVE window:", head, *drawn, "   (goal: at most 0.25x)");
        PrintRatio("window / LOVE window:", *shown, *drawn,
                   "   (goal: at most 0.5x, memory at most 1x)");
    } else {
        std::printf("  (no %s: no comparison with LOVE)\n", window ? "`love` on PATH" : "display");
    }
    PrintRatio("headless / novels --help:", head, bare, "");
    if (shown) PrintRatio("window / novels --help:", *shown, bare, "");
    return 0;
}
