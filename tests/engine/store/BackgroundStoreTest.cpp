#include "engine/store/BackgroundStore.h"

#include <gtest/gtest.h>

#include "tests/engine/store/StoreTestSupport.h"

namespace {

using namespace stage;
namespace fs = std::filesystem;

using BackgroundStoreTest = storetest::StoreTest;

// What the file holds, read by a connection of its own.
StoreEntries InTheFile(const fs::path& path) {
    StoreOpenResult opened = KeyValueStore::Open(path);
    EXPECT_TRUE(opened.Store) << opened.Error;
    if (!opened.Store) return {};
    return opened.Store->Entries().value_or(StoreEntries{});
}

// Reads answer from memory at once; the file gets, in one go, the newest value of every key.
TEST_F(BackgroundStoreTest, ReadsSeeEachChangeAtOnceAndTheFileGetsTheNewestOfEachKey) {
    {
        auto seed = OpenOrFail(File());
        ASSERT_TRUE(seed && seed->Set("kept", "from before"));
    }
    auto store = BackgroundStore::Open(File());
    EXPECT_EQ(store->Get("kept"), "from before");

    store->Set("a", "1");
    store->Set("b", "1");
    store->Set("a", "2");
    store->Delete("b");
    store->Apply({{"c", "1"}, {"a", std::string("3")}});
    EXPECT_EQ(store->Get("a"), "3");
    EXPECT_FALSE(store->Has("b"));
    EXPECT_EQ(store->Requested(), 6u);

    EXPECT_TRUE(store->Flush());
    EXPECT_EQ(store->Landed(), 6u);
    EXPECT_TRUE(store->Health().Ok());
    EXPECT_EQ(InTheFile(File()), (StoreEntries{{"a", "3"}, {"c", "1"}, {"kept", "from before"}}));
    EXPECT_TRUE(_log.Lines().empty()) << _log.All();
}

// Another program holds the write lock: writes still return at once and read back, the writer
// says once that it cannot write, and everything lands as soon as the lock is gone.
TEST_F(BackgroundStoreTest, ALockedFileHoldsNothingUpAndTheWritesLandOnceItIsFree) {
    auto store = BackgroundStore::Open(File());
    store->Set("a", "1");
    ASSERT_TRUE(store->Flush());

    storetest::OtherProgram other(File());
    ASSERT_TRUE(other.Run("BEGIN EXCLUSIVE;")) << "the sqlite3 shell is needed";
    store->Set("a", "2");
    store->Set("b", "x");
    EXPECT_EQ(store->Get("a"), "2");
    EXPECT_FALSE(store->WaitUntilTried());
    EXPECT_EQ(store->Health(), (StoreHealth{StoreProblem::Locked, false}));
    store->Set("a", "3");
    EXPECT_FALSE(store->WaitUntilTried());
    EXPECT_EQ(CountLines(LogKind::Warning), 1) << "one warning for the whole wait";
    const std::optional<std::string> warning = FindLine(LogKind::Warning, "locked");
    ASSERT_TRUE(warning);
    EXPECT_NE(warning->find(File().string()), std::string::npos) << *warning;

    ASSERT_TRUE(other.Run("COMMIT;"));
    EXPECT_TRUE(store->Flush());
    EXPECT_TRUE(store->Health().Ok());
    EXPECT_EQ(InTheFile(File()), (StoreEntries{{"a", "3"}, {"b", "x"}}));
    EXPECT_TRUE(FindLine(LogKind::Message, "writing again"));
    EXPECT_EQ(CountLines(LogKind::Error), 0) << FindLine(LogKind::Error, "").value_or("");
}

// A lock that keeps even readers out at opening (another program in exclusive locking mode):
// the store reads what the file held at its last checkpoint, and writes once the lock is gone.
TEST_F(BackgroundStoreTest, AFileLockedAtOpeningIsReadAroundTheLockAndWrittenOnceFree) {
    {
        auto seed = OpenOrFail(File());
        ASSERT_TRUE(seed && seed->Set("Save", "checkpoint"));
    }
    storetest::OtherProgram other(File());
    ASSERT_TRUE(
        other.Run("PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE;"
                  "INSERT INTO entries VALUES ('other', 'o'); COMMIT;"));

    auto store = BackgroundStore::Open(File());
    EXPECT_EQ(store->Get("Save"), "checkpoint");
    store->Set("mine", "m");
    EXPECT_FALSE(store->WaitUntilTried());
    EXPECT_EQ(store->Health(), (StoreHealth{StoreProblem::Locked, false}));

    other.Quit();
    EXPECT_TRUE(store->Flush());
    EXPECT_TRUE(store->Health().Ok());
    EXPECT_EQ(InTheFile(File()),
              (StoreEntries{{"Save", "checkpoint"}, {"mine", "m"}, {"other", "o"}}));
}

// Closing waits for a lock only so long, then says what it could not write.
TEST_F(BackgroundStoreTest, ClosingGivesUpAfterItsGraceAndNamesWhatIsLost) {
    auto store = BackgroundStore::Open(File(), {.CloseGrace = std::chrono::milliseconds(0)});
    store->Set("landed", "1");
    ASSERT_TRUE(store->Flush());
    storetest::OtherProgram other(File());
    ASSERT_TRUE(other.Run("BEGIN EXCLUSIVE;"));
    store->Set("lost", "2");
    store->Close();
    EXPECT_EQ(store->Landed(), 1u);
    const std::optional<std::string> error = FindLine(LogKind::Error, "lost: 'lost'");
    ASSERT_TRUE(error);
    EXPECT_NE(error->find(File().string()), std::string::npos) << *error;

    // Closed: a later change stays in memory, and says so.
    store->Set("late", "3");
    EXPECT_EQ(store->Get("late"), "3");
    EXPECT_TRUE(FindLine(LogKind::Error, "after the store was closed"));
    other.Quit();
    EXPECT_EQ(InTheFile(File()), (StoreEntries{{"landed", "1"}}));
}

// Files that can be read but never written for the whole session keep every change in memory,
// and say why once: a folder the process cannot write (in a child process that cannot), and
// another program's database.
TEST_F(BackgroundStoreTest, AStoreThatCannotWriteKeepsItsChangesInMemory) {
    fs::path folder = File("read-only");
    fs::create_directories(folder);
    fs::path path = folder / "save.db";
    {
        auto seed = OpenOrFail(path);
        ASSERT_TRUE(seed && seed->Set("Save", "kept"));
    }
    const std::string bytes = storetest::ReadBytes(path);
    int status = storetest::InChildThatCannotWrite(folder, [&] {
        auto store = BackgroundStore::Open(path);
        if (store->Health() != StoreHealth{StoreProblem::ReadOnly, true}) return 10;
        if (store->Get("Save") != "kept") return 11;
        store->Set("Save", "new");
        if (store->Get("Save") != "new") return 12;
        if (store->Flush()) return 13;
        return 0;
    });
    if (status == storetest::kNoUnprivilegedUser) GTEST_SKIP() << "no user without write access";
    EXPECT_EQ(status, 0) << "10: health, 11: not read, 12: not kept in memory, 13: flushed";
    EXPECT_EQ(storetest::ReadBytes(path), bytes);

    fs::path foreign = File("other.db");
    {
        storetest::OtherProgram other(foreign);
        ASSERT_TRUE(other.Run("CREATE TABLE users (name TEXT); INSERT INTO users VALUES ('Ada');"));
    }
    const std::string foreignBytes = storetest::ReadBytes(foreign);
    _log.Clear();
    auto store = BackgroundStore::Open(foreign);
    EXPECT_EQ(store->Health(), (StoreHealth{StoreProblem::NotOurs, true}));
    store->Set("Save", "only in memory");
    EXPECT_EQ(store->Get("Save"), "only in memory");
    EXPECT_FALSE(store->Flush());
    store->Close();
    EXPECT_EQ(storetest::ReadBytes(foreign), foreignBytes);
    EXPECT_EQ(CountLines(LogKind::Error), 1);
}

}  // namespace
