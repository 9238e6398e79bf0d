/*
 * Checks the key-value store against real SQLite files: what it keeps, which files it accepts, and
 * what remains after a failure. Most tests open a store in a temporary folder, close it by leaving
 * a scope, then look at the result through a second store, the raw bytes or the sqlite3 shell. The
 * order matters, since bytes are compared only once the connection that wrote them is closed.
 * Tests that need a restricted or dying process do that work in a child and judge it by its exit
 * status and by the file it leaves.
 */
#include "engine/store/KeyValueStore.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "tests/engine/store/StoreTestSupport.h"

namespace {

using namespace stage;
namespace fs = std::filesystem;

using storetest::ReadBytes;

// Replaces what the file held. The stream is a temporary, so it is flushed and closed before the
// function returns, and the file can be opened at once.
void WriteFile(const fs::path& path, std::string_view text) {
    std::ofstream(path, std::ios::binary) << text;
}

using KeyValueStoreTest = storetest::StoreTest;

TEST_F(KeyValueStoreTest, SetGetHasDeleteAndOverwrite) {
    auto store = OpenOrFail(File());
    // The ASSERT ends the test before a null store can be dereferenced.
    ASSERT_TRUE(store);
    EXPECT_FALSE(store->Has("Save"));
    // A missing key gives nullopt, which is distinct from a key holding an empty string.
    EXPECT_EQ(store->Get("Save"), std::nullopt);

    EXPECT_TRUE(store->Set("Save", "first"));
    EXPECT_TRUE(store->Set("Save", "second"));
    EXPECT_TRUE(store->Set("Other", "kept"));
    EXPECT_TRUE(store->Has("Save"));
    EXPECT_EQ(store->Get("Save"), "second");

    EXPECT_TRUE(store->Delete("Save"));
    EXPECT_FALSE(store->Has("Save"));
    EXPECT_EQ(store->Get("Save"), std::nullopt);
    EXPECT_TRUE(store->Delete("Save")) << "deleting a missing key is not an error";
    EXPECT_EQ(store->Get("Other"), "kept");
    EXPECT_TRUE(_log.Lines().empty()) << _log.All();
}

TEST_F(KeyValueStoreTest, ValuesAndKeysRoundTripByteForByteAcrossAReopen) {
    // Quotes and SQL text show that keys and values are passed as data and never become part of a
    // statement. The "nul" value gives its length, 6 + 1 + 5 = 12, because a plain literal would
    // end at the zero byte. The "empty" value must come back as an empty string, not as nullopt.
    const std::vector<std::pair<std::string, std::string>> entries = {
        {"Save", R"({"ChapterIndex":1,"SectionIndex":2,"IsSkip":false})"},
        {"quote'key", "it's a \"quoted\" value"},
        {"sql", "x'); DROP TABLE entries; --"},
        {"'; DELETE FROM entries; --", "key that is SQL"},
        {"empty", ""},
        {"nul", std::string("before\0after", 12)},
        {"unicode", "找不到表情：3"},
        {"large", std::string(300000, 'x')},
    };
    {
        // Neither folder exists yet, so Open has to create both. The scope closes this store, so
        // the values below are read from the file by a new connection.
        auto store = OpenOrFail(File("nested/folders/save.db"));
        ASSERT_TRUE(store);
        for (const auto& [key, value] : entries)
            EXPECT_TRUE(store->Set(key, value)) << key;
    }
    auto reopened = OpenOrFail(File("nested/folders/save.db"));
    ASSERT_TRUE(reopened);
    for (const auto& [key, value] : entries)
        EXPECT_EQ(reopened->Get(key), value) << key;
}

TEST_F(KeyValueStoreTest, PlacesThatCannotHoldAStoreAreReportedByPath) {
    // A regular file stands where the first path needs a folder, and a folder stands where the
    // second needs a file, so neither can be opened whatever the user's rights are.
    WriteFile(File("plain.txt"), "a file, not a folder");
    fs::create_directories(File("folder.db"));
    const struct {
        fs::path Path;
        const char* Says;
    } cases[] = {
        {File("plain.txt") / "save.db", "cannot create its folder"},
        {File("folder.db"), "is a folder"},
    };
    for (const auto& c : cases) {
        // Cleared for each case so that the count below covers this Open alone.
        _log.Clear();
        StoreOpenResult opened = KeyValueStore::Open(c.Path);
        EXPECT_FALSE(opened.Store);
        EXPECT_NE(opened.Error.find(c.Path.string()), std::string::npos) << opened.Error;
        EXPECT_NE(opened.Error.find(c.Says), std::string::npos) << opened.Error;
        ASSERT_EQ(_log.Count(LogKind::Error), 1);
    }
}

// A damaged database: a real one whose table page has been overwritten with garbage.
std::string DamagedDatabase(const fs::path& scratch) {
    {
        // The scope closes the store before the file is read, so the bytes hold all fifty entries
        // and no connection is left to write to it.
        auto store = KeyValueStore::Open(scratch).Store;
        for (int i = 0; i < 50; ++i)
            store->Set("key" + std::to_string(i), std::string(200, 'v'));
    }
    std::string bytes = ReadBytes(scratch);
    // With SQLite's default page size of 4096 bytes this is the start of the second page. The
    // first page keeps its valid header, so the file still looks like a database and the damage
    // shows only when the rest is read.
    for (size_t i = 4096; i < 4096 + 64 && i < bytes.size(); ++i)
        bytes[i] = char(0x5a);
    return bytes;
}

TEST_F(KeyValueStoreTest, AnUnreadableFileIsNeverOverwritten) {
    const std::string notADatabase = "ChapterIndex=1\nthis is not a database at all\n";
    const std::string damaged = DamagedDatabase(File("scratch.db"));
    // Two kinds of unreadable file: one with no SQLite header at all, and one whose header is
    // intact but whose content is broken.
    for (const std::string& content : {notADatabase, damaged}) {
        // Refused: the file stays exactly as it was.
        fs::path path = File("unreadable.db");
        // In the second round the path still holds the fresh store made by the first.
        fs::remove(path);
        WriteFile(path, content);
        _log.Clear();
        // Without a second argument Open refuses such a file; moving it away has to be asked for.
        StoreOpenResult refused = KeyValueStore::Open(path);
        EXPECT_FALSE(refused.Store);
        EXPECT_NE(refused.Error.find(path.string()), std::string::npos) << refused.Error;
        EXPECT_NE(refused.Error.find("not a readable database"), std::string::npos)
            << refused.Error;
        EXPECT_EQ(ReadBytes(path), content);
        EXPECT_EQ(CountLines(LogKind::Error), 1);

        // Set aside: the old bytes are kept beside it and a fresh store works.
        _log.Clear();
        StoreOpenResult fresh = KeyValueStore::Open(path, UnreadableFile::SetAside);
        ASSERT_TRUE(fresh.Store) << fresh.Error;
        // Setting aside is a rename in effect: the old content must be found, byte for byte, under
        // the path with ".unreadable" added.
        EXPECT_EQ(ReadBytes(path.string() + ".unreadable"), content);
        EXPECT_EQ(CountLines(LogKind::Warning), 1);
        EXPECT_NE(_log.Lines().at(0).Message.find(".unreadable"), std::string::npos);
        EXPECT_TRUE(fresh.Store->Set("Save", "new"));
        // Closes the connection before the next round deletes the file under it. The copy set
        // aside goes too, so that the next round can use the same name.
        fresh.Store.reset();
        fs::remove(path.string() + ".unreadable");
    }
}

// Databases of other programs, and our table's name in another shape, are refused without a
// byte changing and without a file appearing beside them: nothing is created, converted to a
// write-ahead log or set aside.
TEST_F(KeyValueStoreTest, ADatabaseThatIsNotOursIsRefusedUntouched) {
    // The cases differ from our store in one way each: a foreign table, the same in write-ahead
    // mode, our table name with other columns, our exact table beside an extra one, and our exact
    // table under a foreign application id. The index in the fourth message is the one SQLite
    // makes by itself for a TEXT primary key. The id 1234 is reported in hexadecimal, as
    // 0x000004D2.
    const struct {
        const char* Sql;
        const char* Says;
    } cases[] = {
        {"CREATE TABLE users (id INTEGER PRIMARY KEY, name TEXT);"
         "INSERT INTO users VALUES (1, 'Ada');",
         "it holds table users"},
        {"PRAGMA journal_mode=WAL; CREATE TABLE notes (body TEXT);"
         "INSERT INTO notes VALUES ('keep');",
         "it holds table notes"},
        {"CREATE TABLE entries (key TEXT, value BLOB, changed INTEGER);"
         "INSERT INTO entries VALUES ('Save', x'00', 1);",
         "its table 'entries' is not shaped as a key-value store's"},
        {"CREATE TABLE entries (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL);"
         "CREATE TABLE extra (x);",
         "it holds table entries, table extra, index sqlite_autoindex_entries_1"},
        {"PRAGMA application_id=1234;"
         "CREATE TABLE entries (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL);",
         "its application id is 0x000004D2"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Sql);
        // The counter gives each case a file of its own, other0.db, other1.db and so on, in the
        // one folder.
        fs::path path = File(Str("other", n++, ".db"));
        {
            // The scope ends the use of the shell before the snapshot below, so that a change made
            // by the shell is not blamed on Open.
            storetest::OtherProgram other(path);
            ASSERT_TRUE(other.Run(c.Sql)) << "the sqlite3 shell is needed";
        }
        const std::string bytes = ReadBytes(path);
        // Taken before Open, so a side file such as a write-ahead log, or a file set aside, would
        // show up as a difference.
        const std::set<std::string> files = storetest::FilesIn(_folder.Path());

        _log.Clear();
        // SetAside is passed on purpose: it covers files that cannot be read, and a readable
        // database of another program must stay in place even so.
        StoreOpenResult refused = KeyValueStore::Open(path, UnreadableFile::SetAside);
        EXPECT_FALSE(refused.Store);
        EXPECT_EQ(refused.Problem, StoreProblem::NotOurs);
        EXPECT_NE(refused.Error.find(path.string()), std::string::npos) << refused.Error;
        EXPECT_NE(refused.Error.find("another program's database"), std::string::npos)
            << refused.Error;
        EXPECT_NE(refused.Error.find(c.Says), std::string::npos) << refused.Error;
        EXPECT_NE(refused.Error.find("left as it is"), std::string::npos) << refused.Error;
        EXPECT_EQ(CountLines(LogKind::Error), 1);
        EXPECT_EQ(ReadBytes(path), bytes);
        EXPECT_EQ(storetest::FilesIn(_folder.Path()), files);
    }
}

// Ours: a new file, an empty one, and a store written before the mark existed (exactly our table
// and no mark). Opening and reading change nothing; the first write marks the file.
TEST_F(KeyValueStoreTest, OurFilesAreMarkedByTheirFirstWriteAndNotBefore) {
    const struct {
        const char* Name;
        const char* Sql;  // none: no file; empty: a file of no bytes
        // What Get("Save") must return before our first write.
        std::optional<std::string> Held;
    } cases[] = {
        {"new", nullptr, std::nullopt},
        {"empty", "", std::nullopt},
        {"unmarked",
         "PRAGMA journal_mode=WAL;"
         "CREATE TABLE entries (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL);"
         "INSERT INTO entries VALUES ('Save', 'kept');",
         "kept"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        fs::path path = File(Str(c.Name, ".db"));
        // The pointer is tested before the character it points to, so the null of the "new" case
        // is never dereferenced and that case starts with no file.
        if (c.Sql && !*c.Sql) WriteFile(path, "");
        if (c.Sql && *c.Sql) {
            storetest::OtherProgram other(path);
            ASSERT_TRUE(other.Run(c.Sql));
        }
        const std::string before = ReadBytes(path);
        {
            auto store = OpenOrFail(path);
            ASSERT_TRUE(store);
            EXPECT_EQ(store->Get("Save"), c.Held);
        }
        // Compared after the store is closed, so a change made while closing would be caught as
        // well.
        EXPECT_EQ(ReadBytes(path), before) << "opening and reading changed the file";

        {
            // A second opening makes the first write, which keeps it apart from the check that
            // reading alone changes nothing.
            auto store = OpenOrFail(path);
            ASSERT_TRUE(store && store->Set("New", "value"));
        }
        storetest::OtherProgram other(path);
        std::vector<std::string> printed;
        // The shell reads the file independently of our code and prints one value per line: the
        // application id, then the keys in order. For the unmarked store that gives the id, New
        // and Save.
        ASSERT_TRUE(
            other.Run("PRAGMA application_id; SELECT key FROM entries ORDER BY key;", &printed));
        std::vector<std::string> expected = {std::to_string(KeyValueStore::ApplicationId)};
        expected.push_back("New");
        if (c.Held) expected.push_back("Save");
        EXPECT_EQ(printed, expected);
    }
    EXPECT_TRUE(_log.Lines().empty()) << _log.All();
}

// A folder the process cannot write: the store reads what the file holds and refuses every
// write, and the file keeps its bytes. In a child process that cannot write the folder.
TEST_F(KeyValueStoreTest, AReadOnlyFolderGivesAStoreThatReadsAndRefusesWrites) {
    fs::path folder = File("read-only");
    fs::create_directories(folder);
    fs::path path = folder / "save.db";
    {
        // The value is stored while the folder can still be written; the child then meets a file
        // that is already complete.
        auto store = OpenOrFail(path);
        ASSERT_TRUE(store && store->Set("Save", "kept"));
    }
    const std::string bytes = ReadBytes(path);
    // A failed expectation in a child would not reach this process's test result, so the function
    // reports each failed check as a number of its own, explained in the message below.
    int status = storetest::InChildThatCannotWrite(folder, [&] {
        StoreOpenResult opened = KeyValueStore::Open(path);
        if (!opened.Store) return 10;
        if (!opened.Store->IsReadOnly()) return 11;
        if (opened.Store->Get("Save") != "kept") return 12;
        StoreStatus write = opened.Store->Set("Save", "new");
        if (write.Ok() || write.Problem != StoreProblem::ReadOnly) return 13;
        if (write.Error.find("read-only") == std::string::npos) return 14;
        return 0;
    });
    // Checked before the status is judged, since this value means the test could not be set up,
    // not that the store failed.
    if (status == storetest::kNoUnprivilegedUser) GTEST_SKIP() << "no user without write access";
    EXPECT_EQ(status, 0) << "10: no store, 11: not read-only, 12: not read, 13/14: the write";
    EXPECT_EQ(ReadBytes(path), bytes);
}

// In a child process, because the file-size limit holds for the whole process.
TEST_F(KeyValueStoreTest, AFailedWriteIsReportedAndKeepsThePreviousValue) {
    fs::path path = File();
    {
        // Closed again before the fork, because an SQLite connection must not be carried into a
        // child process.
        auto store = OpenOrFail(path);
        ASSERT_TRUE(store && store->Set("Save", "previous"));
    }
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // By default SIGXFSZ kills a process that writes past its limit. Ignored, it lets the
        // write fail with an error that the store can report.
        signal(SIGXFSZ, SIG_IGN);
        auto store = KeyValueStore::Open(path).Store;
        // _exit skips the exit handlers and buffered output that the child inherited from the test
        // program.
        if (!store) _exit(10);
        rlimit limit{};
        // Read first so that only the soft limit changes and the hard limit is passed back as it
        // was.
        getrlimit(RLIMIT_FSIZE, &limit);
        // Leaves room for 8192 bytes beyond the present size, while the value below needs
        // 1,048,576, so the write has to fail partway. The limit is set after opening, so that
        // opening is not what fails.
        limit.rlim_cur = rlim_t(fs::file_size(path) + 8192);
        setrlimit(RLIMIT_FSIZE, &limit);
        StoreStatus status = store->Set("Save", std::string(1 << 20, 'n'));
        if (status.Ok()) _exit(11);
        if (status.Error.find(path.string()) == std::string::npos) _exit(12);
        if (status.Error.find("'Save'") == std::string::npos) _exit(13);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // False if a signal ended the child, in which case there is no exit code to read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10: no store, 11: the write succeeded, 12/13: message";
    // A new connection must find the old value whole, with nothing of the failed write.
    auto reopened = OpenOrFail(path);
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened->Get("Save"), "previous");
}

// A record that carries its own check: "<n>|<payload derived from n>|<n>".
std::string Record(long n) {
    // Length and letter both depend on n, so neighbouring records differ throughout and a mix of
    // two is recognised. For n = 100 the payload is 4000 + 3 = 4003 times the letter 'w'.
    std::string payload(4000 + size_t(n % 97), char('a' + n % 26));
    return std::to_string(n) + "|" + payload + "|" + std::to_string(n);
}

// Returns n only if the text is exactly Record(n), and -1 if a bar is missing, the numbers differ
// or the payload is wrong. The text must begin with a number once it has two bars, since std::stol
// throws otherwise.
long ParseRecord(const std::string& text) {
    size_t first = text.find('|');
    size_t last = text.rfind('|');
    if (first == std::string::npos || first == last) return -1;
    long n = std::stol(text.substr(0, first));
    if (text.substr(last + 1) != std::to_string(n)) return -1;
    return Record(n) == text ? n : -1;
}

TEST_F(KeyValueStoreTest, AWriterKilledAtAnyMomentLeavesACompleteCommittedRecord) {
    fs::path path = File();
    // The fixed seed repeats the chosen counts and delays from run to run; where the kill lands
    // still depends on scheduling.
    std::mt19937 random(20240611);
    // Carried over from round to round, as each new writer continues from the number stored last.
    long acknowledged = 0;
    for (int round = 0; round < 20; ++round) {
        int pipeEnds[2];
        ASSERT_EQ(pipe(pipeEnds), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The writer: continue from the stored record, report every committed write.
            close(pipeEnds[0]);
            // Opened after the fork, so the connection belongs to the child alone.
            auto store = KeyValueStore::Open(path).Store;
            if (!store) _exit(1);
            long n = 0;
            if (auto stored = store->Get("Save")) n = ParseRecord(*stored);
            // Has no end of its own: the writer stops by being killed, or by an _exit that the
            // parent treats as a failure.
            while (true) {
                ++n;
                if (!store->Set("Save", Record(n))) _exit(2);
                // Sent only after Set has reported success, so each number the parent reads stands
                // for a write that must survive. So short a write to a pipe is atomic, and the
                // parent never sees half a number.
                if (write(pipeEnds[1], &n, sizeof n) != sizeof n) _exit(3);
            }
        }
        // Without this the parent would hold a write end itself, and its read would block forever
        // if the child died early instead of returning 0.
        close(pipeEnds[1]);
        // Let a random number of writes commit, then kill after a random amount of work, so
        // the kill lands anywhere inside a later write.
        int writes = std::uniform_int_distribution<int>(1, 12)(random);
        // Each read replaces the last number, so acknowledged ends as the newest one taken from
        // the pipe. The writer does not wait for the reader and may already be further on.
        for (int i = 0; i < writes; ++i)
            ASSERT_EQ(read(pipeEnds[0], &acknowledged, sizeof acknowledged),
                      ssize_t(sizeof acknowledged));
        // Being volatile keeps the compiler from removing the empty delay loop.
        volatile unsigned spin = 0;
        for (unsigned i = std::uniform_int_distribution<unsigned>(0, 400000)(random); i > 0; --i)
            spin = spin + 1;
        // SIGKILL cannot be caught, so the writer gets no chance to finish or clean up.
        kill(child, SIGKILL);
        int status = 0;
        // Waits until the child is really gone, so it can neither hold a lock nor write while the
        // file is checked.
        ASSERT_EQ(waitpid(child, &status, 0), child);
        close(pipeEnds[0]);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself in round " << round;

        auto store = OpenOrFail(path);
        ASSERT_TRUE(store) << "round " << round;
        auto stored = store->Get("Save");
        ASSERT_TRUE(stored) << "round " << round;
        long n = ParseRecord(*stored);
        // Not an equality, because the writer may have committed more than was read: with 3
        // acknowledged, finding 3 or 5 is right and 2 is a lost write. A torn record parses as -1
        // and fails here too, as at least one number has been read by now.
        EXPECT_GE(n, acknowledged) << "round " << round << ": a committed write was lost";
    }
    EXPECT_TRUE(_log.Lines().empty()) << _log.All();
}

// Uses no fixture, since there is no folder to prepare; an empty Path() is how such a store shows
// that no file stands behind it.
TEST(StoreInMemoryTest, WorksWithoutAFile) {
    auto store = KeyValueStore::OpenInMemory();
    EXPECT_TRUE(store->Path().empty());
    EXPECT_TRUE(store->Set("Save", "{}"));
    EXPECT_EQ(store->Get("Save"), "{}");
}

}  // namespace
