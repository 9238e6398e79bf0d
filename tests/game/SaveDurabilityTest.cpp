#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>

#include "engine/store/KeyValueStore.h"
#include "tests/game/GameTestSupport.h"

namespace {

// The child: checkpoints in a loop through the save owner, telling the parent after each one.
[[noreturn]] void WriteCheckpoints(int reportFd) {
    SaveManager& saves = *SaveManager::CreateInstance();
    for (int32_t section = 0; section < 10'000'000; ++section) {
        saves.Cfg->ChapterIndex = 1;
        saves.Cfg->SectionIndex = section;
        if (!saves.Save()) _exit(2);
        char done = 1;
        if (write(reportFd, &done, 1) != 1) _exit(3);
    }
    _exit(4);
}

using SaveDurabilityTest = gametest::SaveFixture;

// Killed at a random point of its writing, 20 times over, the child always leaves a database
// that opens and holds one whole record, no older than the last one it reported finished.
TEST_F(SaveDurabilityTest, AKilledWriterLeavesACompleteRecord) {
    std::mt19937 random(20240611);
    for (int run = 0; run < 20; ++run) {
        SCOPED_TRACE(run);
        int pipeFds[2];
        ASSERT_EQ(pipe(pipeFds), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(pipeFds[0]);
            WriteCheckpoints(pipeFds[1]);
        }
        close(pipeFds[1]);

        // Wait for a random number of finished checkpoints, then kill the child wherever it is
        // in the next one.
        int finished = std::uniform_int_distribution<int>(1, 40)(random);
        int seen = 0;
        char done;
        while (seen < finished && read(pipeFds[0], &done, 1) == 1)
            ++seen;
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        close(pipeFds[0]);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself with " << status;
        ASSERT_EQ(seen, finished);

        stage::StoreOpenResult opened = stage::KeyValueStore::Open(database);
        ASSERT_TRUE(opened.Store) << opened.Error;
        std::optional<std::string> text = opened.Store->Get("Save");
        ASSERT_TRUE(text);
        std::vector<std::string> problems;
        std::optional<SaveConfig> record = SaveConfig::FromJson(*text, SaveConfig{}, problems);
        ASSERT_TRUE(record) << *text;
        EXPECT_TRUE(problems.empty()) << *text;
        EXPECT_EQ(record->ChapterIndex, 1);
        // The child goes on writing between its report and the kill, so the record may be any
        // later one; never one older than the last checkpoint it reported finished.
        EXPECT_GE(record->SectionIndex, finished - 1);
    }
}

}  // namespace
