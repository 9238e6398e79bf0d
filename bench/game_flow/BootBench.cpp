// Boot to the first rendered title frame, then quit: the game's own executable, started afresh
// for every run with a new save database, measured from the outside as a player would feel it.
//   novels_boot_bench [--window] [RUNS]      (default 9 runs; --window needs a display)
// A headless run draws only for a screenshot, so its script asks for one as soon as the title
// is entered; a windowed run draws the title in the frame that enters it. Each run quits on the
// frame after. Printed: the median wall time and the median peak resident memory of the runs,
// and the same for `novels --help` (the process and its libraries, no game) as the baseline
// measured in the same session, with their ratio.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/support/ProcessRun.h"

namespace {

struct Sample {
    double Milliseconds = 0;
    long PeakKilobytes = 0;
};

Sample Run(const std::vector<std::string>& args) {
    const bench::ProcessSample run = bench::RunProcess(args, "novels_boot_bench");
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

}  // namespace

int main(int argc, char** argv) {
    bool window = false;
    int runs = 9;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--window") == 0)
            window = true;
        else
            runs = std::max(1, std::atoi(argv[i]));
    }
    // No sound card is needed, and none is waited for.
    setenv("ALSOFT_DRIVERS", "null", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    if (!window) setenv("SDL_VIDEODRIVER", "offscreen", 0);

    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("novels-boot-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::filesystem::path script = folder / "title.txt";
    std::ofstream(script) << "after title state=entered\n"
                          << (window ? "" : "0 shot title\n") << "0 quit\n";

    std::vector<Sample> game, baseline;
    for (int run = 0; run < runs; ++run) {
        const std::string save = (folder / ("save-" + std::to_string(run) + ".db")).string();
        std::vector<std::string> args = {
            NOVELS_BINARY, "--content",     NOVELS_CONTENT,
            "--input",     script.string(), "--save",
            save,          "--shots",       (folder / "shots").string()};
        if (!window) args.push_back("--headless");
        game.push_back(Run(args));
        baseline.push_back(Run({NOVELS_BINARY, "--help"}));
    }
    std::filesystem::remove_all(folder);

    const Sample boot = MedianOf(game), bare = MedianOf(baseline);
    std::printf("boot to the first title frame and quit (%s, median of %d runs):\n",
                window ? "window" : "headless", runs);
    std::printf("  game:          %8.1f ms  %8ld KB peak\n", boot.Milliseconds, boot.PeakKilobytes);
    std::printf("  novels --help: %8.1f ms  %8ld KB peak\n", bare.Milliseconds, bare.PeakKilobytes);
    std::printf("  ratio:         %8.1f x   %8.1f x\n", boot.Milliseconds / bare.Milliseconds,
                double(boot.PeakKilobytes) / double(bare.PeakKilobytes));
    return 0;
}
