// The game is deterministic as a whole: the built `novels`, run headless with the same content,
// input script, fixed delta and seed, writes the same transcript, frame for frame. The script
// (fixtures/Playthrough.txt) reads the whole story from the title back to the title (through the
// chapter break's), so every section, line, command and save write of the story is in the
// transcript that is compared.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TempFolder.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// The hash of the transcript that the scripted run writes with the story as it stands.
//
// It changes, on purpose, whenever the story does (a line, a section, a command, a timing) or the
// transcript's events do. Then: run this test, read the new transcript at the path its failure
// names, and once it plays as the story should, put the hash that the failure prints here. A
// change of the hash that nobody meant is a fault: the game no longer plays the same way.
constexpr uint64_t kTranscriptHash = 0x625e4d6d81052d86;

// The boot's title, the chapter break's and the ending's.
constexpr int kTitleEntries = 3;

// Far more frames than the script needs (about 42,000): a stuck story ends the run, not the test.
constexpr const char* kMaxFrames = "80000";

// 64-bit FNV-1a: enough to tell two transcripts apart, and short enough to keep in a test.
uint64_t Hash(std::string_view text) {
    uint64_t hash = 0xcbf29ce484222325;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 0x100000001b3;
    }
    return hash;
}

std::string Hex(uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%016llx", static_cast<unsigned long long>(value));
    return text;
}

std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

struct Playthrough {
    int Status = -1;
    fs::path TranscriptFile;
    std::string Transcript;
    std::string Errors;
};

// One headless run of the game in `folder` (its save, its transcript, its stderr), on the
// content found at `content`.
Playthrough Play(const testsupport::TempFolder& folder, const fs::path& content) {
    Playthrough run;
    run.TranscriptFile = folder / "transcript.jsonl";
    const fs::path errors = folder / "stderr.txt";
    // Strict: an error logged on the way fails the run, even when the transcript comes out the
    // same.
    const std::vector<std::string> arguments = {
        NOVELS_BINARY,  "--headless",
        "--content",    content.string(),
        "--input",      NOVELS_PLAY_FIXTURES "/Playthrough.txt",
        "--transcript", run.TranscriptFile.string(),
        "--save",       (folder / "save.db").string(),
        "--fixed-dt",   "0.0166",
        "--seed",       "1",
        "--max-frames", kMaxFrames,
        "--strict",
    };
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    // Its output goes to files, so that a run that goes wrong can say why.
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, NOVELS_BINARY, &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start " << NOVELS_BINARY << ": " << std::strerror(spawned);
        return run;
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        ADD_FAILURE() << NOVELS_BINARY << " did not exit by itself (status " << status << ")";
        return run;
    }
    run.Status = WEXITSTATUS(status);
    run.Transcript = ReadFile(run.TranscriptFile);
    run.Errors = ReadFile(errors);
    return run;
}

// The run played the script to its end: the story went back to the title at the chapter break,
// where the script continues, and at the end, where it quits. (A run that ran out of frames
// still ends with a quit event, and exits 0.)
::testing::AssertionResult PlayedToTheEnd(const Playthrough& run) {
    const std::string_view entered = R"("event":"title","state":"entered")";
    int titles = 0;
    for (size_t at = run.Transcript.find(entered); at != std::string::npos;
         at = run.Transcript.find(entered, at + 1))
        ++titles;
    if (run.Status == 0 && titles == kTitleEntries) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "the scripted run did not read the story back to the title (exit status "
           << run.Status << ", " << titles << " of " << kTitleEntries
           << " title entries). If the story gained or lost lines, fix the script "
           << NOVELS_PLAY_FIXTURES "/Playthrough.txt to match.\nstderr:\n"
           << run.Errors << "transcript:\n"
           << run.Transcript;
}

// The first line where two transcripts part, for a failure message.
std::string FirstDifference(const std::string& a, const std::string& b) {
    std::istringstream left(a), right(b);
    std::string leftLine, rightLine;
    for (int line = 1;; ++line) {
        const bool moreLeft = bool(std::getline(left, leftLine));
        const bool moreRight = bool(std::getline(right, rightLine));
        if (!moreLeft && !moreRight) return "none";
        if (leftLine != rightLine || moreLeft != moreRight)
            return "line " + std::to_string(line) + ":\n  " + (moreLeft ? leftLine : "(end)") +
                   "\n  " + (moreRight ? rightLine : "(end)");
    }
}

// Two runs in folders of their own, the second reading the content through a link under
// another name: a save path, a content path, a wall time or an address that reached the
// transcript would tell them apart.
TEST(DeterminismTest, TwoRunsOfTheSameScriptWriteTheSameTranscript) {
    testsupport::TempFolder first("novels-determinism"), second("novels-determinism");
    const fs::path link = second / "content-link";
    fs::create_directory_symlink(NOVELS_PLAY_CONTENT, link);

    const Playthrough a = Play(first, NOVELS_PLAY_CONTENT);
    ASSERT_TRUE(PlayedToTheEnd(a));
    const Playthrough b = Play(second, link);
    ASSERT_TRUE(PlayedToTheEnd(b));
    EXPECT_EQ(Hex(Hash(a.Transcript)), Hex(Hash(b.Transcript)))
        << "the same run wrote two transcripts; they first differ at "
        << FirstDifference(a.Transcript, b.Transcript);
}

TEST(DeterminismTest, TheTranscriptIsTheOneKeptForTheStory) {
    testsupport::TempFolder folder("novels-determinism");
    const Playthrough run = Play(folder, NOVELS_PLAY_CONTENT);
    ASSERT_TRUE(PlayedToTheEnd(run));
    const uint64_t hash = Hash(run.Transcript);
    if (hash == kTranscriptHash) return;

    // Kept past the test, for the author to read.
    const fs::path kept = fs::path(testing::TempDir()) / "novels-playthrough-transcript.jsonl";
    std::error_code error;
    fs::copy_file(run.TranscriptFile, kept, fs::copy_options::overwrite_existing, error);
    ADD_FAILURE() << "The scripted run through the story wrote a transcript with hash " << Hex(hash)
                  << ", not the kept " << Hex(kTranscriptHash)
                  << ".\nIf the story or the transcript's events changed on purpose, read the new "
                     "transcript at "
                  << (error ? run.TranscriptFile.string() + " (gone after the test)"
                            : kept.string())
                  << ", and once it plays as the story should, set kTranscriptHash in "
                     "tests/play/DeterminismTest.cpp to "
                  << Hex(hash)
                  << ". If nothing was meant to change, the game no longer plays the same way.";
}

}  // namespace
