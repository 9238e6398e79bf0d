// 200 typed lines fast-forwarded in a window, at the default settings, measured from the outside
// as a player would feel it: the game's own executable on a copy of its content whose story is
// one section of 200 lines (about 313 s of game time, 18,800 fixed steps), started at that
// section with --fast-forward and quit on the frame the last line is shown.
//   novels_fast_forward_bench [RUNS]      (default 5 runs; the window needs a display)
// Printed: the median wall time and CPU time (user + system) of the runs, against two baselines
// run in the same batch, interleaved: the same run headless (the logic alone: the same frames,
// nothing presented), and, when LÖVE (`love`) is installed, a LÖVE program that draws the same
// 200 lines one per frame in a window of the same size and quits.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "bench/support/ProcessRun.h"

namespace {

constexpr int kLines = 200;

struct Sample {
    double WallSeconds = 0;
    double CpuSeconds = 0;
};

Sample Run(const std::vector<std::string>& args) {
    const bench::ProcessSample run = bench::RunProcess(args, "novels_fast_forward_bench");
    return {run.WallSeconds, run.CpuSeconds};
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

Sample MedianOf(const std::vector<Sample>& samples) {
    std::vector<double> wall, cpu;
    for (const Sample& sample : samples) {
        wall.push_back(sample.WallSeconds);
        cpu.push_back(sample.CpuSeconds);
    }
    return {Median(wall), Median(cpu)};
}

// A line of 31 characters: typed at the default 20 ms a character (two frames of 1/60 s each)
// with the default 0.5 s after it, 200 of them are about 313 s of game time, 18,800 fixed steps.
std::string LineText(int index) {
    char text[96];
    std::snprintf(text, sizeof text, "Line %03d: the boat answers it.", index + 1);
    return text;
}

// The game's content with a story of one section of kLines typed dialogue lines, each waiting
// for the player's confirmation as authored lines do (fast-forward goes on without it).
void WriteContent(const std::filesystem::path& content) {
    std::filesystem::copy(NOVELS_CONTENT, content, std::filesystem::copy_options::recursive);
    std::ofstream(content / "Config" / "NovelsConfig.json")
        << R"({"$type": "NovelsConfig", "Chapters": [)"
        << R"({"SectionNodes": ["Story/Ch0/Title"]}, {"SectionNodes": ["Story/Bench/Lines"]}]})";
    std::filesystem::create_directories(content / "Story" / "Bench");
    std::ofstream section(content / "Story" / "Bench" / "Lines.json");
    section << R"({"$type": "NovelsSectionData", "EventNodes": [{"$type": "NovelsNodeData", )"
            << R"("Contents": [)";
    for (int i = 0; i < kLines; ++i)
        section << (i ? ", " : "") << R"({"$type": "DialogueContent", "Str": ")" << LineText(i)
                << R"(", "TextEffect": "Step", "IsNeedClick": true})";
    section << "]}]}";
}

// A LÖVE program drawing the same lines, one per frame, in a window of the same size.
void WriteLove(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "conf.lua") << "function love.conf(t)\n"
                                       << "  t.window.width = 1920\n"
                                       << "  t.window.height = 1080\n"
                                       << "  t.modules.audio = false\n"
                                       << "  t.modules.sound = false\n"
                                       << "end\n";
    std::ofstream(folder / "main.lua")
        << "local n = 0\n"
        << "function love.draw()\n"
        << "  n = n + 1\n"
        << "  love.graphics.print(string.format('Line %03d: the boat answers it.', n), 100, 900)\n"
        << "  if n >= " << kLines << " then love.event.quit() end\n"
        << "end\n";
}

void Print(const char* name, const Sample& sample) {
    std::printf("  %-34s %8.3f s wall  %8.3f s CPU\n", name, sample.WallSeconds, sample.CpuSeconds);
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 5;
    if (argc > 1) runs = std::max(1, std::atoi(argv[1]));
    // No sound card is needed, and none is waited for.
    setenv("ALSOFT_DRIVERS", "null", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    const bool window = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
    if (!window)
        std::fprintf(stderr,
                     "novels_fast_forward_bench: no display: only the headless run is measured "
                     "(run it under xvfb-run for the window)\n");

    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("novels-ff-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::filesystem::path content = folder / "content";
    WriteContent(content);
    const std::filesystem::path love = folder / "love";
    WriteLove(love);
    const bool withLove = window && bench::OnPath("love");
    const std::filesystem::path script = folder / "lines.txt";
    std::ofstream(script) << "after line text=\"" << LineText(kLines - 1) << "\"\n0 quit\n";

    std::vector<Sample> fastWindow, fastHeadless, loveWindow;
    for (int run = 0; run < runs; ++run) {
        const auto args = [&](const char* label) {
            return std::vector<std::string>{
                NOVELS_BINARY,
                "--content",
                content.string(),
                "--input",
                script.string(),
                "--save",
                (folder / (std::string(label) + std::to_string(run) + ".db")).string(),
                "--start",
                "1",
                "0",
                "--fast-forward"};
        };
        if (window) fastWindow.push_back(Run(args("window")));
        std::vector<std::string> headless = args("headless");
        headless.push_back("--headless");
        fastHeadless.push_back(Run(headless));
        if (withLove) loveWindow.push_back(Run({"love", love.string()}));
    }
    std::filesystem::remove_all(folder);

    std::printf("%d typed lines fast-forwarded at the default settings (median of %d runs):\n",
                kLines, runs);
    const Sample headless = MedianOf(fastHeadless);
    std::optional<Sample> shown, drawn;
    if (window) shown = MedianOf(fastWindow);
    if (withLove) drawn = MedianOf(loveWindow);
    if (shown) Print("game, window, --fast-forward:", *shown);
    Print("game, headless (logic alone):", headless);
    if (drawn) Print("LOVE, window, a line per frame:", *drawn);
    if (shown) {
        std::printf("  ratio window / headless:           %8.2f x wall  %8.2f x CPU\n",
                    shown->WallSeconds / headless.WallSeconds,
                    shown->CpuSeconds / headless.CpuSeconds);
    }
    if (shown && drawn) {
        std::printf(
            "  ratio window / LOVE:               %8.2f x wall  %8.2f x CPU (goal: at most 1x "
            "wall)\n",
            shown->WallSeconds / drawn->WallSeconds, shown->CpuSeconds / drawn->CpuSeconds);
    }
    return 0;
}
