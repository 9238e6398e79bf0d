/*
 * Runs a content watcher against real edits in a temporary folder and compares what its checks
 * return with short signed file names. A watcher takes the files present when it is built as its
 * baseline, so the tests write those first, then build the watcher, edit, and check at a later
 * time. Time is a number the tests pass in, so none of them sleeps. The parameterised tests repeat
 * the cycle for both watch methods, and a separate one steps the time by hand to pin the poll
 * interval. The last group drives the asset cache directly: it rewrites files and reloads them by
 * path, with no watcher in between.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/data/Assets.h"
#include "engine/data/Config.h"
#include "engine/data/ContentWatcher.h"
#include "tests/engine/data/TestRecords.h"
#include "tests/support/TempFolder.h"

namespace {

using stage::ContentWatcher;
using stage::WatchMethod;

// Flattens changes to text such as "+Top.json" for a written file and "-Top.json" for a removed
// one. Tests compare whole vectors, so a duplicate or an extra file fails as well as a lost one.
std::vector<std::string> Seen(std::span<const stage::ContentChange> changes) {
    std::vector<std::string> seen;
    for (const stage::ContentChange& change : changes)
        seen.push_back((change.Removed ? "-" : "+") + change.File);
    return seen;
}

// What an author or an editor does to the content folder, and what a check then reports.
struct EditCase {
    const char* Name;
    std::function<void(const testsupport::TempFolder&)> Edit;
    std::vector<std::string> Reported;
};

// Built on the first call and kept for the rest of the program, so the returned reference stays
// valid.
const std::vector<EditCase>& EditCases() {
    static const std::vector<EditCase> cases = {
        {"a file written in place",
         [](const auto& root) { root.Write("Story/A.json", "{\"changed\": 1}"); },
         {"+Story/A.json"}},
        {"a save through a temporary file renamed into place",
         [](const auto& root) {
             // The temporary name appears and vanishes between two checks, so only the final name
             // may be reported.
             root.Write("Story/.A.json.tmp", "{\"new\": true}");
             std::filesystem::rename(root / "Story/.A.json.tmp", root / "Story/A.json");
         },
         {"+Story/A.json"}},
        {"a new file in a new folder",
         [](const auto& root) { root.Write("Story/Ch9/New.json", "{}"); },
         {"+Story/Ch9/New.json"}},
        {"a file removed",
         [](const auto& root) { std::filesystem::remove(root / "Top.json"); },
         {"-Top.json"}},
        {"a file written twice before the check",
         [](const auto& root) {
             // The last text, "22", is as long as the "{}" it replaces, so a poll that compared
             // sizes alone would see no change here.
             root.Write("Top.json", "1");
             root.Write("Top.json", "22");
         },
         {"+Top.json"}},
    };
    return cases;
}

class ContentWatcherTest : public testing::TestWithParam<WatchMethod> {
protected:
    // Written before a test builds its watcher, which makes both files part of the baseline and
    // not changes.
    ContentWatcherTest() {
        _root.Write("Top.json", "{}");
        _root.Write("Story/A.json", "{}");
    }
    // A check late enough for a poll to be due.
    std::vector<std::string> CheckAt(ContentWatcher& watcher) {
        // The clock is not reset between cases. Each case makes three checks, so the third one
        // starts at 7 s. One second a step is enough only while the default poll interval is no
        // longer than that.
        _now += 1;
        return Seen(watcher.Check(_now));
    }

    testsupport::TempFolder _root{"novels-watch"};
    double _now = 0;
};

TEST_P(ContentWatcherTest, ReportsEachEditOnceByItsFileUnderTheRoot) {
    for (const EditCase& edit : EditCases()) {
        SCOPED_TRACE(edit.Name);
        // A new watcher for each case takes leftovers into its baseline, such as
        // Story/Ch9/New.json from the third case.
        ContentWatcher watcher({.Root = _root.Path(), .Method = GetParam()});
        // A watcher can end up with another method than the one asked for. Without this stop, both
        // runs could test the same one and pass.
        ASSERT_EQ(watcher.Method(), GetParam()) << watcher.Problem();
        EXPECT_TRUE(CheckAt(watcher).empty()) << "nothing changed yet";
        edit.Edit(_root);
        EXPECT_EQ(CheckAt(watcher), edit.Reported);
        EXPECT_TRUE(CheckAt(watcher).empty()) << "reported once";
        // This watcher is not checked again, so these writes are not reported. After the removal
        // case they also bring Top.json back.
        _root.Write("Top.json", "{}");  // back as it was for the next case
        _root.Write("Story/A.json", "{}");
    }
}

TEST_P(ContentWatcherTest, AFolderMadeWhileWatchingIsWatchedFromThenOn) {
    ContentWatcher watcher({.Root = _root.Path(), .Method = GetParam()});
    // No check comes before this write, so the baseline must date from the constructor. The second
    // write below then shows that the new folder itself is watched, not merely noticed once.
    _root.Write("Later/First.json", "{}");
    EXPECT_EQ(CheckAt(watcher), std::vector<std::string>{"+Later/First.json"});
    _root.Write("Later/First.json", "{\"again\": 1}");
    EXPECT_EQ(CheckAt(watcher), std::vector<std::string>{"+Later/First.json"});
}

INSTANTIATE_TEST_SUITE_P(Methods, ContentWatcherTest,
                         testing::Values(WatchMethod::Notify, WatchMethod::Poll),
                         [](const auto& info) {
                             return info.param == WatchMethod::Notify ? "Notify" : "Poll";
                         });

TEST(ContentWatcherPollTest, ScansNoMoreOftenThanItsInterval) {
    testsupport::TempFolder root{"novels-watch"};
    root.Write("A.json", "{}");
    ContentWatcher watcher({.Root = root.Path(), .Method = WatchMethod::Poll, .PollInterval = 1});
    EXPECT_TRUE(watcher.Check(0).empty());
    root.Write("A.json", "{\"longer\": true}");
    // The edit is already on disk, but the scan at 0 s was the last one. At exactly 1.0 s the next
    // is due, and the held-back change must still be found.
    EXPECT_TRUE(watcher.Check(0.5).empty()) << "the next scan is due at 1 s";
    EXPECT_EQ(Seen(watcher.Check(1.0)), std::vector<std::string>{"+A.json"});
}

// Reloading what the cache holds, as the game's hot reload does.
class AssetsReloadTest : public testing::Test {
protected:
    void SetUp() override {
        datatest::Character::StageClass();
        // Written but not loaded: the last test needs a path the cache has not seen yet.
        _root.Write("Chara/Mira.json", R"({"$type": "Character", "Key": "Mira", "Sprites": []})");
    }
    testsupport::TempResourceRoot _root{"novels-reload"};
};

TEST_F(AssetsReloadTest, ACleanFileReplacesTheCachedAssetAndHoldersKeepTheOld) {
    auto before = stage::ConfigAssets::Load<datatest::Character>("Chara/Mira");
    ASSERT_NE(before, nullptr);
    _root.Write("Chara/Mira.json", R"({"$type": "Character", "Key": "Mira2"})");

    std::vector<stage::DataError> errors;
    EXPECT_EQ(stage::Assets::Reload("Chara/Mira", errors), stage::Assets::ReloadResult::Reloaded);
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(before->Key, "Mira") << "a holder of the old asset keeps it";
    EXPECT_EQ(stage::ConfigAssets::Load<datatest::Character>("Chara/Mira")->Key, "Mira2");
}

TEST_F(AssetsReloadTest, AFileThatNoLongerLoadsLeavesTheCacheAsItWasAndSaysWhere) {
    auto before = stage::ConfigAssets::Load<datatest::Character>("Chara/Mira");
    ASSERT_NE(before, nullptr);
    struct Broken {
        const char* Text;
        const char* Said;
    };
    for (Broken broken : {Broken{R"({"$type": "Character", "Key": 3})", "at /Key"},
                          Broken{R"({"$type": "Character", "Key": "Mira",)", "Mira.json"},
                          Broken{R"({"$type": "Character", "Keys": "Mira"})", "Keys"}}) {
        SCOPED_TRACE(broken.Text);
        _root.Write("Chara/Mira.json", broken.Text);
        // A fresh list each round, because the checks below read errors[0].
        std::vector<stage::DataError> errors;
        EXPECT_EQ(stage::Assets::Reload("Chara/Mira", errors), stage::Assets::ReloadResult::Failed);
        ASSERT_FALSE(errors.empty());
        EXPECT_NE(errors[0].Text().find("Chara/Mira.json"), std::string::npos) << errors[0].Text();
        EXPECT_NE(errors[0].Text().find(broken.Said), std::string::npos) << errors[0].Text();
        // Compares pointers: the cache must still hand out the very object loaded first, not an
        // equal copy.
        EXPECT_EQ(stage::ConfigAssets::Load<datatest::Character>("Chara/Mira"), before);
    }

    std::filesystem::remove(_root / "Chara/Mira.json");
    std::vector<stage::DataError> errors;
    EXPECT_EQ(stage::Assets::Reload("Chara/Mira", errors), stage::Assets::ReloadResult::Failed);
    EXPECT_EQ(stage::ConfigAssets::Load<datatest::Character>("Chara/Mira"), before);
}

// The first reload is refused although Mira.json exists, because what counts is whether the path
// was asked for before, not whether the file is there.
TEST_F(AssetsReloadTest, APathNothingLoadedIsLeftToItsFirstLoad) {
    std::vector<stage::DataError> errors;
    EXPECT_EQ(stage::Assets::Reload("Chara/Mira", errors), stage::Assets::ReloadResult::NotLoaded);

    // A path that found no file is cached as none; once the file is there, a reload finds it.
    EXPECT_EQ(stage::ConfigAssets::Load<datatest::Character>("Chara/Kai"), nullptr);
    _root.Write("Chara/Kai.json", R"({"$type": "Character", "Key": "Kai"})");
    EXPECT_EQ(stage::Assets::Reload("Chara/Kai", errors), stage::Assets::ReloadResult::Reloaded);
    ASSERT_NE(stage::ConfigAssets::Load<datatest::Character>("Chara/Kai"), nullptr);
}

}  // namespace
