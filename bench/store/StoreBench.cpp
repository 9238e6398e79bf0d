// The latency of one committed Set (a save record written to the store) against writing the same
// bytes to a plain file with fsync, in the same run and on the same file system; and what a Set
// costs the calling thread when a BackgroundStore's writer commits it.
// Run: build/release/bench/store/stage_store_bench
// The scratch files go to $STORE_BENCH_DIR, else ./store-bench-scratch (not /tmp, which may be a
// memory file system where fsync costs nothing).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/store/BackgroundStore.h"
#include "engine/store/KeyValueStore.h"

namespace {

using namespace stage;
namespace fs = std::filesystem;

// Save records as the game writes them at checkpoints: the same length, a different section each
// time (SQLite skips writing a value that did not change, which would flatter it).
const std::vector<std::string>& Records() {
    static const std::vector<std::string> records = [] {
        std::vector<std::string> out;
        for (int section = 0; section < 10; ++section)
            out.push_back(R"({"ChapterIndex":1,"SectionIndex":)" + std::to_string(section) +
                          R"(,"BgmVolume":100,"CharSpeed":20,"ForceTextWait":500,"IsSkip":false})");
        return out;
    }();
    return records;
}

std::map<std::string, double>& Medians() {
    static std::map<std::string, double> medians;
    return medians;
}

fs::path ScratchFolder() {
    const char* chosen = std::getenv("STORE_BENCH_DIR");
    fs::path folder = chosen && chosen[0] ? fs::path(chosen) : fs::path("store-bench-scratch");
    fs::create_directories(folder);
    return folder;
}

// Times each iteration on its own so that the median, not the mean, is reported: one slow
// fsync should not hide what a typical save costs.
template <typename Work>
void TimeEach(benchmark::State& state, const char* name, Work work) {
    std::vector<double> samples;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        work();
        double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        samples.push_back(seconds);
    }
    std::sort(samples.begin(), samples.end());
    double median = samples.empty() ? 0 : samples[samples.size() / 2];
    state.counters["median_us"] = median * 1e6;
    Medians()[name] = median;
}

void BM_StoreSet(benchmark::State& state) {
    fs::path path = ScratchFolder() / "bench.db";
    fs::remove(path);
    auto store = KeyValueStore::Open(path).Store;
    if (!store) {
        state.SkipWithError("the store did not open");
        return;
    }
    size_t next = 0;
    TimeEach(state, "set", [&] {
        const std::string& record = Records()[next++ % Records().size()];
        benchmark::DoNotOptimize(store->Set("Save", record).Ok());
    });
}
BENCHMARK(BM_StoreSet)->UseManualTime()->Iterations(2000)->Unit(benchmark::kMicrosecond);

// The caller's share: the value to memory and to the writer's queue.
void BM_BackgroundSet(benchmark::State& state) {
    fs::path path = ScratchFolder() / "background.db";
    fs::remove(path);
    auto store = BackgroundStore::Open(path);
    size_t next = 0;
    TimeEach(state, "background",
             [&] { store->Set("Save", Records()[next++ % Records().size()]); });
    benchmark::DoNotOptimize(store->Flush());
}
BENCHMARK(BM_BackgroundSet)->UseManualTime()->Iterations(2000)->Unit(benchmark::kMicrosecond);

void BM_PlainFileWithFsync(benchmark::State& state) {
    fs::path path = ScratchFolder() / "bench.plain";
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) {
        state.SkipWithError("the plain file did not open");
        return;
    }
    size_t next = 0;
    TimeEach(state, "plain", [&] {
        const std::string& record = Records()[next++ % Records().size()];
        bool written = pwrite(fd, record.data(), record.size(), 0) == ssize_t(record.size());
        benchmark::DoNotOptimize(written && fsync(fd) == 0);
    });
    close(fd);
}
BENCHMARK(BM_PlainFileWithFsync)->UseManualTime()->Iterations(2000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    auto& medians = Medians();
    if (medians.contains("set") && medians.contains("plain") && medians["plain"] > 0)
        std::printf("median Set / median plain write+fsync: %.2f (%.0f us / %.0f us)\n",
                    medians["set"] / medians["plain"], medians["set"] * 1e6,
                    medians["plain"] * 1e6);
    if (medians.contains("set") && medians.contains("background") && medians["set"] > 0)
        std::printf(
            "median BackgroundStore::Set on the caller / median committed Set: %.2e "
            "(%.2f us / %.0f us)\n",
            medians["background"] / medians["set"], medians["background"] * 1e6,
            medians["set"] * 1e6);
    fs::remove_all(ScratchFolder());
    return 0;
}
