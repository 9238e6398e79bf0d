#include "bench/support/Ratios.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// The CPU times of one benchmark: each repetition's, and the median the library computed over
// them when it repeated the benchmark (--benchmark_repetitions).
struct Times {
    std::vector<double> Repetitions;
    double Median = -1;
    int64_t Repeated = 0;

    // The median when repeated, else the one run's time; none before a run.
    double Figure() const {
        if (Median >= 0) return Median;
        return Repetitions.empty() ? -1 : Repetitions.back();
    }
};

// Shows the runs with the reporter the command line chose (console, JSON or CSV) and keeps
// each run's CPU time by its plain function name, whatever order repetitions, their aggregates
// (named "BM_X_median" and so on when shown) and interleaved runs arrive in.
class RatioReporter : public benchmark::BenchmarkReporter {
public:
    RatioReporter() : _shown(benchmark::CreateDefaultDisplayReporter()) {}

    bool ReportContext(const Context& context) override {
        _shown->SetOutputStream(&GetOutputStream());
        _shown->SetErrorStream(&GetErrorStream());
        return _shown->ReportContext(context);
    }
    void ReportRuns(const std::vector<Run>& runs) override {
        _shown->ReportRuns(runs);
        for (const Run& run : runs) {
            Times& times = Kept[run.run_name.function_name];
            if (run.run_type == Run::RT_Iteration)
                times.Repetitions.push_back(run.GetAdjustedCPUTime());
            else if (run.aggregate_name == "median")
                times.Median = run.GetAdjustedCPUTime(), times.Repeated = run.repetitions;
        }
    }
    void Finalize() override { _shown->Finalize(); }

    // Ratios go after the console's table; with JSON or CSV on the standard output they go to
    // the error stream, so that the output stays one document.
    bool Console() const {
        return dynamic_cast<benchmark::ConsoleReporter*>(_shown.get()) != nullptr;
    }

    std::map<std::string, Times> Kept;

private:
    std::unique_ptr<benchmark::BenchmarkReporter> _shown;
};

}  // namespace

int RunBenchmarksWithRatios(int argc, char** argv, std::initializer_list<BenchRatio> ratios) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::FILE* out = reporter.Console() ? stdout : stderr;
    std::fflush(stdout);
    for (const BenchRatio& ratio : ratios) {
        auto measured = reporter.Kept.find(ratio.Measured);
        auto baseline = reporter.Kept.find(ratio.Baseline);
        if (measured == reporter.Kept.end() || baseline == reporter.Kept.end()) continue;
        const double over = measured->second.Figure(), under = baseline->second.Figure();
        if (over < 0 || under <= 0) continue;
        std::fprintf(out, "ratio %s / %s = %.2f", ratio.Measured, ratio.Baseline, over / under);
        if (measured->second.Median >= 0)
            std::fprintf(out, " (medians of %lld repetitions%s%s)",
                         static_cast<long long>(measured->second.Repeated), *ratio.Note ? "; " : "",
                         ratio.Note);
        else if (*ratio.Note)
            std::fprintf(out, " (%s)", ratio.Note);
        std::fprintf(out, "\n");
    }
    benchmark::Shutdown();
    return 0;
}
