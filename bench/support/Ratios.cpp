#include "bench/support/Ratios.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

// Console output, and each run's CPU time kept by function name.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median")
                Times[run.run_name.function_name] = run.GetAdjustedCPUTime();
    }
    std::map<std::string, double> Times;
};

}  // namespace

int RunBenchmarksWithRatios(int argc, char** argv, std::initializer_list<BenchRatio> ratios) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const BenchRatio& ratio : ratios) {
        auto measured = reporter.Times.find(ratio.Measured);
        auto baseline = reporter.Times.find(ratio.Baseline);
        if (measured == reporter.Times.end() || baseline == reporter.Times.end() ||
            baseline->second <= 0)
            continue;
        std::printf("ratio %s / %s = %.2f", ratio.Measured, ratio.Baseline,
                    measured->second / baseline->second);
        if (*ratio.Note) std::printf(" (%s)", ratio.Note);
        std::printf("\n");
    }
    benchmark::Shutdown();
    return 0;
}
