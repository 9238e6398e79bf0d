// Boot to the first rendered title frame, then quit: the game's own executable, started afresh
// for every run with a new save database, measured from the outside as a player would feel it.
//   novels_boot_bench [--window] [RUNS]      (default 9 runs; --window needs a display)
// A headless run draws only for a screenshot, so its script asks for one as soon as the title
// is entered; a windowed run draws the title in the frame that enters it. Each run quits on the
// frame after. Printed: the median wall time and the median peak resident memory of the runs,
// and the same for `novels --help` (the process and its libraries, no game) as the baseline
// measured in the same session, with their ratio.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Sample {
    double Milliseconds = 0;
    long PeakKilobytes = 0;
};

// Runs the program with `args` and waits for it; its output goes to /dev/null.
Sample Run(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);

    auto begin = std::chrono::steady_clock::now();
    pid_t child = 0;
    if (posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        std::perror("posix_spawn");
        std::exit(1);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    auto end = std::chrono::steady_clock::now();
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "novels_boot_bench: %s exited with status %d\n", args[0].c_str(),
                     WIFEXITED(status) ? WEXITSTATUS(status) : -1);
        std::exit(1);
    }
    return {std::chrono::duration<double, std::milli>(end - begin).count(), usage.ru_maxrss};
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
