#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>

#include "engine/store/KeyValueStore.h"
#include "tests/game/GameTestSupport.h"

namespace {

// The two writers of the save record, each in a loop through the save owner: the runner's
// checkpoints, and the settings panel's writes with the story position stored at launch. The
// child tells the parent after the writer has acknowledged each write (it is in the file).
enum class Writer { Checkpoint, Settings };

[[noreturn]] void WriteInALoop(Writer writer, int reportFd) {
    SaveManager& saves = *SaveManager::CreateInstance();
    for (int32_t n = 0; n < 10'000'000; ++n) {
        if (writer == Writer::Checkpoint) {
            saves.Cfg->ChapterIndex = 1;
            saves.Cfg->SectionIndex = n;
            if (!saves.Save()) _exit(2);
        } else {
            // On the title: the position in memory is (0,0), the stored one is kept.
            saves.Cfg->ChapterIndex = 0;
            saves.Cfg->SectionIndex = 0;
            saves.Cfg->CharSpeed = n;
            saves.Cfg->BgmVolume = n % 101;
            if (!saves.SaveSettings()) _exit(2);
        }
        if (!saves.WaitForWrites()) _exit(3);
        char done = 1;
        if (write(reportFd, &done, 1) != 1) _exit(4);
    }
    _exit(5);
}

using SaveDurabilityTest = gametest::SaveFixture;

// The number the writer counts with, read back from a complete record: the section of a
// checkpoint, the typing interval of a settings write.
int32_t Counter(Writer writer, const SaveConfig& record) {
    return writer == Writer::Checkpoint ? record.SectionIndex : record.CharSpeed;
}

// Killed at a random point of its writing, 20 times over for each writer, the child always
// leaves a database that opens and holds one whole record, no older than the last write it
// reported acknowledged. Settings writes keep the stored position and agree with "Settings".
TEST_F(SaveDurabilityTest, AKilledWriterLeavesACompleteRecord) {
    std::mt19937 random(20240611);
    for (Writer writer : {Writer::Checkpoint, Writer::Settings}) {
        SCOPED_TRACE(writer == Writer::Checkpoint ? "checkpoints" : "settings");
        std::filesystem::remove(database);
        {
            auto store = stage::KeyValueStore::Open(database).Store;
            ASSERT_TRUE(store);
            ASSERT_TRUE(store->Set("Save", SaveConfig{1, 3, 100, 20, 500, false}.ToJson()));
        }
        for (int run = 0; run < 20; ++run) {
            SCOPED_TRACE(run);
            int pipeFds[2];
            ASSERT_EQ(pipe(pipeFds), 0);
            pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                close(pipeFds[0]);
                WriteInALoop(writer, pipeFds[1]);
            }
            close(pipeFds[1]);

            // Wait for a random number of acknowledged writes, then kill the child wherever it
            // is in the next one.
            int acknowledged = std::uniform_int_distribution<int>(1, 40)(random);
            int seen = 0;
            char done;
            while (seen < acknowledged && read(pipeFds[0], &done, 1) == 1)
                ++seen;
            kill(child, SIGKILL);
            int status = 0;
            waitpid(child, &status, 0);
            close(pipeFds[0]);
            ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself with " << status;
            ASSERT_EQ(seen, acknowledged);

            stage::StoreOpenResult opened = stage::KeyValueStore::Open(database);
            ASSERT_TRUE(opened.Store) << opened.Error;
            std::optional<std::string> text = opened.Store->Get("Save");
            ASSERT_TRUE(text);
            std::vector<std::string> problems;
            std::optional<SaveConfig> record = SaveConfig::FromJson(*text, SaveConfig{}, problems);
            ASSERT_TRUE(record) << *text;
            EXPECT_TRUE(problems.empty()) << *text;
            EXPECT_EQ(record->ChapterIndex, 1);
            // The child goes on writing between its report and the kill, so the record may be
            // any later one; never one older than the last write it reported acknowledged.
            EXPECT_GE(Counter(writer, *record), acknowledged - 1);
            if (writer == Writer::Settings) {
                EXPECT_EQ(record->SectionIndex, 3) << "a settings write lost the stored position";
                std::optional<std::string> settings = opened.Store->Get("Settings");
                ASSERT_TRUE(settings);
                SaveConfig fromSettings;
                ASSERT_TRUE(fromSettings.ReadSettings(*settings, problems)) << *settings;
                EXPECT_EQ(fromSettings.CharSpeed, record->CharSpeed) << *settings;
                EXPECT_EQ(fromSettings.BgmVolume, record->BgmVolume) << *settings;
            }
        }
    }
}

}  // namespace
