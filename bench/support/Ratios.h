#pragma once

#include <initializer_list>

// A figure of a benchmark against its baseline run in the same process: CPU time of `Measured`
// over that of `Baseline`, by function name (the median when repeated).
struct BenchRatio {
    const char* Measured;
    const char* Baseline;
    // Printed after the figure in parentheses when not empty ("goal: at most 2x").
    const char* Note = "";
};

// The main of a benchmark program: runs the benchmarks the command line selects, shown in the
// format it asks for (--benchmark_format), then prints "ratio MEASURED / BASELINE = R" for each
// ratio whose two runs were made: with --benchmark_repetitions, of their medians. The ratios
// follow the console's table, or go to the error stream under JSON or CSV. Returns the
// process's exit status.
int RunBenchmarksWithRatios(int argc, char** argv, std::initializer_list<BenchRatio> ratios);
