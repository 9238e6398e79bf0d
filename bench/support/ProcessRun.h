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
// `environment` ("NAME=value" entries) is set for the program on top of this process's own.
ProcessSample RunProcess(const std::vector<std::string>& args, const char* who,
                         const std::vector<std::string>& environment = {});

// Whether `program` is an executable file in one of PATH's folders.
bool OnPath(const char* program);

}  // namespace bench
