#pragma once

// Whole runs of a program, for the benchmarks that time the game's executable from the outside.

#include <string>
#include <vector>

namespace bench {

struct ProcessSample {
    double WallSeconds = 0;
    double CpuSeconds = 0;  // user and system
    long PeakKilobytes = 0;
};

// Runs `args` (args[0] a path, or a name found on PATH) with its output thrown away and waits
// for it. A program that cannot start, or ends other than with status 0, ends the benchmark
// (status 1), naming `who` and the program: a figure of a failed run would mean nothing.
ProcessSample RunProcess(const std::vector<std::string>& args, const char* who);

}  // namespace bench
