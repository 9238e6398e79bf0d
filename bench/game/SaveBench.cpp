// What a save costs the frame, and what it costs to have it on disk. The frame's share is the
// call itself (SaveManager::Save for a checkpoint, SaveSettings for the settings panel: the
// record to JSON and handed to the store's writer); the durable write is the same call and the
// wait for the writer's acknowledgement (one committed SQLite transaction). Both are set against
// writing the same bytes to a plain file with fsync, in the same run and on the same file
// system. Medians, since one slow fsync should not hide what a typical checkpoint costs.
// Run: build/release/bench/game/novels_game_bench
// The scratch files go to $SAVE_BENCH_DIR, else ./save-bench-scratch (not /tmp, which may be a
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
#include "engine/store/StorePath.h"
#include "game/GlobalConfig.h"
#include "game/SaveManager.h"

namespace {

namespace fs = std::filesystem;

std::map<std::string, double>& Medians() {
    static std::map<std::string, double> medians;
    return medians;
}

fs::path ScratchFolder() {
    const char* chosen = std::getenv("SAVE_BENCH_DIR");
    fs::path folder = chosen && chosen[0] ? fs::path(chosen) : fs::path("save-bench-scratch");
    fs::create_directories(folder);
    return folder;
}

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

// The section changes every time, as at checkpoints (SQLite would skip an unchanged value).
void NextCheckpoint(SaveConfig& record, int32_t& section) {
    record.ChapterIndex = 1;
    record.SectionIndex = 1 + section++ % 9;
}

// The save owner on a fresh database in the scratch folder, for one benchmark.
SaveManager& FreshSaves(const char* name) {
    fs::path path = ScratchFolder() / name;
    fs::remove(path);
    stage::SetStorePath(path);
    GlobalConfig::SetInstance(std::make_shared<GlobalConfig>());
    return *SaveManager::CreateInstance();
}

// The frame's share of a checkpoint. The writer lands the writes meanwhile, coalescing those it
// has not reached yet, as it does when the story writes faster than the disk.
void BM_CheckpointSaveOnTheFrame(benchmark::State& state) {
    SaveManager& saves = FreshSaves("frame.db");
    int32_t section = 0;
    TimeEach(state, "frame", [&] {
        NextCheckpoint(*saves.Cfg, section);
        benchmark::DoNotOptimize(saves.Save().Ok());
    });
    SaveManager::DestroyInstance();
}
BENCHMARK(BM_CheckpointSaveOnTheFrame)
    ->UseManualTime()
    ->Iterations(2000)
    ->Unit(benchmark::kMicrosecond);

// The settings panel's write: the record with the stored position, and the settings merged over
// the stored ones.
void BM_SettingsSaveOnTheFrame(benchmark::State& state) {
    SaveManager& saves = FreshSaves("settings.db");
    int32_t volume = 0;
    TimeEach(state, "settings", [&] {
        saves.Cfg->BgmVolume = volume++ % 101;
        benchmark::DoNotOptimize(saves.SaveSettings().Ok());
    });
    SaveManager::DestroyInstance();
}
BENCHMARK(BM_SettingsSaveOnTheFrame)
    ->UseManualTime()
    ->Iterations(2000)
    ->Unit(benchmark::kMicrosecond);

// A checkpoint until it is on disk.
void BM_CheckpointSaveLanded(benchmark::State& state) {
    SaveManager& saves = FreshSaves("landed.db");
    int32_t section = 0;
    TimeEach(state, "save", [&] {
        NextCheckpoint(*saves.Cfg, section);
        benchmark::DoNotOptimize(saves.Save().Ok());
        benchmark::DoNotOptimize(saves.WaitForWrites());
    });
    SaveManager::DestroyInstance();
}
BENCHMARK(BM_CheckpointSaveLanded)
    ->UseManualTime()
    ->Iterations(2000)
    ->Unit(benchmark::kMicrosecond);

void BM_PlainFileWithFsync(benchmark::State& state) {
    fs::path path = ScratchFolder() / "save.plain";
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) {
        state.SkipWithError("the plain file did not open");
        return;
    }
    SaveConfig record = SaveManager::FreshRecord(nullptr);
    int32_t section = 0;
    TimeEach(state, "plain", [&] {
        NextCheckpoint(record, section);
        std::string bytes = record.ToJson();
        bool written = pwrite(fd, bytes.data(), bytes.size(), 0) == ssize_t(bytes.size());
        benchmark::DoNotOptimize(written && fsync(fd) == 0);
    });
    close(fd);
}
BENCHMARK(BM_PlainFileWithFsync)->UseManualTime()->Iterations(2000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    stage::Log::SetEcho(false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    auto& medians = Medians();
    if (medians.contains("save") && medians.contains("plain") && medians["plain"] > 0)
        std::printf(
            "median checkpoint Save landed / median plain write+fsync: %.2f (%.0f us / "
            "%.0f us)\n",
            medians["save"] / medians["plain"], medians["save"] * 1e6, medians["plain"] * 1e6);
    if (medians.contains("frame") && medians.contains("settings"))
        std::printf(
            "median cost on the frame: checkpoint %.1f us, settings %.1f us (goal: under "
            "50 us)\n",
            medians["frame"] * 1e6, medians["settings"] * 1e6);
    fs::remove_all(ScratchFolder());
    return 0;
}
