// Loading ahead on workers (Assets::LoadAhead) and the boot's list of what to load ahead
// (BootLoads): the same assets and the same errors as plain loads, each file loaded once, and the
// list learnt from the loads up to the first drawn frame.
#include "engine/app/BootLoads.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/data/Assets.h"
#include "engine/data/DataError.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"

namespace stage {
namespace {

// An asset read from a .txt file; "bad" in it is a data error.
struct Note {
    static constexpr std::string_view AssetKind = "note";
    std::string Text;
    std::thread::id LoadedOn;
};
// The same, loaded on the main thread only.
struct MainNote {
    static constexpr std::string_view AssetKind = "mainnote";
    std::string Text;
    std::thread::id LoadedOn;
};

// What the loaders did, on whichever thread, and a gate that holds the loader of "Slow".
struct LoaderLog {
    std::mutex Lock;
    std::condition_variable Changed;
    std::map<std::string, int> Loads;
    bool SlowEntered = false;
    bool SlowOpen = true;

    void Reset() {
        std::lock_guard lock(Lock);
        Loads.clear();
        SlowEntered = false;
        SlowOpen = true;
    }
    int Count(const std::string& path) {
        std::lock_guard lock(Lock);
        return Loads[path];
    }
    void WaitForLoad(const std::string& path) {
        std::unique_lock lock(Lock);
        Changed.wait(lock, [&] { return Loads[path] > 0; });
    }
};
LoaderLog loaderLog;

template <typename T>
std::shared_ptr<T> ReadNote(const AssetFile& file) {
    if (file.Path == "Slow") {
        std::unique_lock lock(loaderLog.Lock);
        loaderLog.SlowEntered = true;
        loaderLog.Changed.notify_all();
        loaderLog.Changed.wait(lock, [] { return loaderLog.SlowOpen; });
    }
    std::ifstream in(file.File);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    {
        std::lock_guard lock(loaderLog.Lock);
        ++loaderLog.Loads[std::string(file.Path)];
        loaderLog.Changed.notify_all();
    }
    if (text == "bad") {
        ReportDataError({file.File.generic_string(), "", "the note says bad"});
        return nullptr;
    }
    return std::make_shared<T>(T{text, std::this_thread::get_id()});
}

class BootLoadsTest : public testing::Test {
protected:
    BootLoadsTest() {
        Assets::Register<Note>("note", {".txt"}, ReadNote<Note>, LoaderThread::Any);
        Assets::Register<MainNote>("mainnote", {".txt"}, ReadNote<MainNote>, LoaderThread::Main);
        for (const char* name : {"A", "B", "C", "D", "Slow", "X"})
            content.Write(std::string(name) + ".txt", std::string("note ") + name);
        content.Write("Bad.txt", "bad");
        loaderLog.Reset();
    }
    ~BootLoadsTest() override { Assets::EndLoadAhead(); }

    // Loads `path` on this thread, with the data errors it reports.
    template <typename T>
    std::pair<std::shared_ptr<T>, std::vector<DataError>> Load(std::string_view path) {
        DataErrorCollector collector;
        std::shared_ptr<T> asset = Assets::Load<T>(path);
        return {asset, collector.Take()};
    }

    testsupport::TempFolder content{"boot-loads-content"};
    testsupport::ScopedResourceRoot root{content.Path()};
    testsupport::TempFolder cache{"boot-loads-cache"};
    const std::thread::id main = std::this_thread::get_id();
};

// Loaded ahead or not, a load gives the same asset and the same errors, and no file is read
// twice; kinds that load on the main thread only, and paths that name nothing, are left to the
// loads themselves.
TEST_F(BootLoadsTest, ALoadAheadGivesWhatAPlainLoadGivesAndReadsEachFileOnce) {
    const AssetAhead items[] = {{"note", "A"},     {"note", "Bad"},  {"note", "Missing"},
                                {"mainnote", "C"}, {"unknown", "D"}, {"note", "A"}};
    Assets::LoadAhead(items, 2);
    loaderLog.WaitForLoad("A");
    loaderLog.WaitForLoad("Bad");
    EXPECT_EQ(loaderLog.Count("C"), 0) << "a main-thread kind is not loaded ahead";

    auto [a, aErrors] = Load<Note>("A");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->Text, "note A");
    EXPECT_NE(a->LoadedOn, main);
    EXPECT_TRUE(aErrors.empty());
    auto [bad, badErrors] = Load<Note>("Bad");
    EXPECT_FALSE(bad);
    ASSERT_EQ(badErrors.size(), 1u) << "the worker's error is reported by the load, once";
    EXPECT_EQ(badErrors[0].Message, "the note says bad");
    auto [c, cErrors] = Load<MainNote>("C");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->LoadedOn, main);

    // The cache holds them as any load: asking again reads nothing and reports nothing.
    EXPECT_EQ(Load<Note>("A").first, a);
    EXPECT_TRUE(Load<Note>("Bad").second.empty());
    for (const char* path : {"A", "Bad", "C"})
        EXPECT_EQ(loaderLog.Count(path), 1) << path;
    testsupport::LogCapture log;
    EXPECT_FALSE(Assets::Load<Note>("Missing"));
    EXPECT_EQ(log.Mentioning(LogKind::Error, "No note at resource path 'Missing'"), 1);
}

// An item no worker has reached yet is loaded by the load that asks for it, on its own thread;
// one a worker is loading is waited for.
TEST_F(BootLoadsTest, ALoadTakesAnItemNotStartedAndWaitsForOneBeingLoaded) {
    {
        std::lock_guard lock(loaderLog.Lock);
        loaderLog.SlowOpen = false;
    }
    const AssetAhead items[] = {{"note", "Slow"}, {"note", "X"}};
    Assets::LoadAhead(items, 1);
    {
        std::unique_lock lock(loaderLog.Lock);
        loaderLog.Changed.wait(lock, [] { return loaderLog.SlowEntered; });
    }
    std::shared_ptr<Note> x = Assets::Load<Note>("X");
    ASSERT_TRUE(x);
    EXPECT_EQ(x->LoadedOn, main) << "the only worker is held by Slow";
    {
        std::lock_guard lock(loaderLog.Lock);
        loaderLog.SlowOpen = true;
        loaderLog.Changed.notify_all();
    }
    std::shared_ptr<Note> slow = Assets::Load<Note>("Slow");
    ASSERT_TRUE(slow);
    EXPECT_NE(slow->LoadedOn, main);
    Assets::EndLoadAhead();
    EXPECT_EQ(loaderLog.Count("X"), 1);
    EXPECT_EQ(loaderLog.Count("Slow"), 1);
}

std::string ReadText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// A boot learns the loads of its kinds that may load ahead, up to its first drawn frame, and the
// next boot loads them ahead; a run that draws nothing soon teaches nothing; a list that no
// longer matches is written again.
TEST_F(BootLoadsTest, TheListIsWhatTheBootLoadedUpToItsFirstDrawnFrame) {
    const std::filesystem::path list = BootLoads::ListFor(cache.Path());
    EXPECT_EQ(BootLoads::ListFor(cache.Path()), list) << "the same root has the same list";
    bool drawn = false;
    auto boot = [&](int framesBeforeDrawing) {
        Scene scene;
        BootLoads loads(list);
        loads.FinishWhenDrawn(scene, [&] { return drawn; });
        Assets::Load<Note>("B");
        Assets::Load<MainNote>("C");
        Assets::Load<Note>("A");
        drawn = false;
        for (int frame = 0; frame < framesBeforeDrawing; ++frame)
            scene.Frame(0.02);
        drawn = true;
        scene.Frame(0.02);
        Assets::Load<Note>("D");  // after the boot
        Assets::ClearCache();
    };
    const std::string learnt = "stage boot loads 1\nnote\tB\nnote\tA\n";

    boot(BootLoads::kBootFrames);  // nothing drawn in time
    EXPECT_FALSE(std::filesystem::exists(list));
    boot(1);
    EXPECT_EQ(ReadText(list), learnt);

    // The next boot: both are loaded ahead, on a worker, before anything asks.
    {
        loaderLog.Reset();
        BootLoads loads(list);
        loaderLog.WaitForLoad("B");
        loaderLog.WaitForLoad("A");
        std::shared_ptr<Note> a = Assets::Load<Note>("A");
        ASSERT_TRUE(a);
        EXPECT_NE(a->LoadedOn, main);
        EXPECT_EQ(loaderLog.Count("A"), 1);
        Assets::ClearCache();
    }
    EXPECT_EQ(ReadText(list), learnt) << "a boot that did not finish writes nothing";

    // A stale list: its missing file and unknown kind are passed over without a word, and
    // the list is written again as this boot loaded.
    std::ofstream(list, std::ios::trunc) << "stage boot loads 1\nnote\tGone\nshape\tA\nnote\tA\n";
    testsupport::LogCapture log;
    boot(0);
    EXPECT_TRUE(log.Messages().empty());
    EXPECT_EQ(ReadText(list), learnt);
}

}  // namespace
}  // namespace stage
