// The game run as a player runs it, on save databases that are wrong in the ways a player's can
// be: it plays on and exits 0, says on stderr what is wrong with the file and names it, offers
// Continue when the save can be read, and leaves the file byte for byte as it was where it must
// not write it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/store/KeyValueStore.h"
#include "game/SaveConfig.h"
#include "tests/engine/store/StoreTestSupport.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using storetest::ReadBytes;

// Continue, as soon as the title is up: a stored record at chapter 0, section 1 resumes there
// without a checkpoint, so a run that could read the save writes nothing.
constexpr const char* kScript =
    "after title state=entered\n"
    "0.3 tap-object Button_Continue\n"
    "1 quit\n";

const SaveConfig kSaved{.ChapterIndex = 0,
                        .SectionIndex = 1,
                        .BgmVolume = 70,
                        .CharSpeed = 20,
                        .ForceTextWait = 500,
                        .IsSkip = false};

struct GameRun {
    int Status = -1;
    std::string Errors;
    std::string Transcript;

    bool Continued() const {
        return Transcript.find(R"("event":"section","chapter":0,"section":1)") != std::string::npos;
    }
};

class SaveStoreTest : public testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(folder / "save");
        folder.Write("run/script.txt", kScript);
        // The run's own files are written by whoever runs the game.
        chmod(folder.Path().c_str(), 0755);
        chmod((folder / "run").c_str(), 0777);
    }
    // A case may leave the save folder read-only; the folder goes with everything in it.
    void TearDown() override { chmod((folder / "save").c_str(), 0755); }

    void StoreRecord() {
        auto store = stage::KeyValueStore::Open(database).Store;
        ASSERT_TRUE(store);
        ASSERT_TRUE(store->Set("Save", kSaved.ToJson()));
    }

    // Runs the game headless on the database; `launch` runs the executable's start in a child
    // process and returns its exit status.
    GameRun Play(const std::function<int(const std::function<int()>&)>& launch) {
        const fs::path errors = folder / "run" / "stderr.txt";
        const fs::path transcript = folder / "run" / "transcript.jsonl";
        fs::remove(transcript);
        std::vector<std::string> args = {NOVELS_BINARY,  "--headless",
                                         "--fixed-dt",   "0.0166",
                                         "--max-frames", "600",
                                         "--content",    NOVELS_CONTENT_DIR,
                                         "--input",      (folder / "run" / "script.txt").string(),
                                         "--transcript", transcript.string(),
                                         "--save",       database.string()};
        auto exec = [&]() -> int {
            int fd = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
            if (fd < 0 || dup2(fd, 2) < 0) return 125;
            std::vector<char*> argv;
            for (std::string& arg : args)
                argv.push_back(arg.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            return 126;
        };
        GameRun run;
        run.Status = launch(exec);
        run.Errors = ReadBytes(errors);
        run.Transcript = ReadBytes(transcript);
        return run;
    }

    testsupport::TempFolder folder{"novels-store"};
    fs::path database = folder / "save" / "save.db";
};

// Each case: how the database is made, what holds it during the run, what the game says on
// stderr (beside the file's name), whether Continue resumed the save, and whether the file must
// keep every byte.
TEST_F(SaveStoreTest, BadSaveStoresPlayOnSayWhyAndKeepTheSave) {
    enum class During { Nothing, FolderReadOnly, OtherProgramsLock };
    const struct {
        const char* Name;
        const char* Sql;  // none: the game's own record at chapter 0, section 1
        During Held;
        const char* Says;
        bool Continues;
    } cases[] = {
        {"read-only folder", nullptr, During::FolderReadOnly,
         "is read-only; nothing will be written", true},
        {"locked at launch", nullptr, During::OtherProgramsLock,
         "another program holds its lock; what the file held at its last checkpoint was read",
         true},
        {"another program's database",
         "CREATE TABLE contacts (name TEXT, phone TEXT); INSERT INTO contacts VALUES ('Ada', '5');",
         During::Nothing, "is another program's database (it holds table contacts)", false},
        {"wrong table shape",
         "CREATE TABLE entries (key TEXT PRIMARY KEY, value BLOB);"
         "INSERT INTO entries VALUES ('Save', x'7b7d');",
         During::Nothing, "its table 'entries' is not shaped as a key-value store's", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        fs::remove(database);
        if (c.Sql) {
            storetest::OtherProgram maker(database);
            ASSERT_TRUE(maker.Run(c.Sql)) << "the sqlite3 shell is needed";
        } else {
            StoreRecord();
        }
        const std::string bytes = ReadBytes(database);
        const std::set<std::string> files = storetest::FilesIn(database.parent_path());

        std::optional<storetest::OtherProgram> other;
        if (c.Held == During::OtherProgramsLock) {
            other.emplace(database);
            ASSERT_TRUE(
                other->Run("PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE;"
                           "INSERT INTO entries VALUES ('other', 'o'); COMMIT;"));
        }
        GameRun run = Play([&](const std::function<int()>& exec) {
            if (c.Held == During::FolderReadOnly)
                return storetest::InChildThatCannotWrite(folder / "save", exec);
            pid_t child = fork();
            if (child == 0) _exit(exec());
            int status = 0;
            waitpid(child, &status, 0);
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        });
        if (run.Status == storetest::kNoUnprivilegedUser) {
            ADD_FAILURE() << "no user without write access: the case was not run";
            continue;
        }

        EXPECT_EQ(run.Status, 0) << run.Errors;
        EXPECT_NE(run.Errors.find(database.string()), std::string::npos) << run.Errors;
        EXPECT_NE(run.Errors.find(c.Says), std::string::npos) << run.Errors;
        EXPECT_EQ(run.Continued(), c.Continues) << run.Transcript;
        if (!c.Continues) {
            EXPECT_NE(run.Transcript.find("Button_Continue: the object is inactive"),
                      std::string::npos)
                << run.Transcript;
        }
        if (other) {
            // The other program's commit and the player's save are both there once it lets go.
            other->Quit();
            auto store = stage::KeyValueStore::Open(database).Store;
            ASSERT_TRUE(store);
            EXPECT_EQ(store->Get("Save"), kSaved.ToJson());
            EXPECT_EQ(store->Get("other"), "o");
            continue;
        }
        EXPECT_EQ(ReadBytes(database), bytes);
        EXPECT_EQ(storetest::FilesIn(database.parent_path()), files);
    }
}

}  // namespace
