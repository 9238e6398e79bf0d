// Whole runs of the novels program on bad input and failing output: the exit status and the
// message a person sees, and what the run leaves behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TempFolder.h"

extern char** environ;

namespace {

struct Outcome {
    int Status = -1;  // the exit status, or 128 + the signal that ended it, as a shell shows it
    std::string Errors;
    std::string Output;
};

std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs the program with `args`, in this process's environment with `variables` (NAME=VALUE)
// set on top, and waits for it to end. Its stderr goes to `errorsFile`, its stdout beside it.
Outcome RunNovels(const std::vector<std::string>& args, const std::vector<std::string>& variables,
                  const std::filesystem::path& errorsFile) {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        const std::string_view text = *entry;
        bool overridden = false;
        for (const std::string& variable : variables)
            overridden |= text.substr(0, text.find('=') + 1) ==
                          std::string_view(variable).substr(0, variable.find('=') + 1);
        if (!overridden) environment.emplace_back(text);
    }
    environment.insert(environment.end(), variables.begin(), variables.end());

    std::vector<char*> argv{const_cast<char*>(NOVELS_EXECUTABLE)};
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& variable : environment)
        envp.push_back(variable.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    const std::string outputFile = errorsFile.string() + ".out";
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, outputFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&files, STDERR_FILENO, errorsFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t child = 0;
    Outcome outcome;
    const int spawned =
        posix_spawn(&child, NOVELS_EXECUTABLE, &files, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&files);
    if (spawned != 0) return outcome;
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    outcome.Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    outcome.Errors = ReadFile(errorsFile);
    outcome.Output = ReadFile(outputFile);
    return outcome;
}

class MainTest : public testing::Test {
protected:
    std::filesystem::path Write(const char* name, std::string_view text) {
        return folder.Write(name, text);
    }

    // A short scripted headless run with its own save, and then `extra`.
    std::vector<std::string> ScriptedRun(std::vector<std::string> extra) {
        std::vector<std::string> args = {
            "--headless",   "--fixed-dt", "0.02",
            "--max-frames", "30",         "--size",
            "320x180",      "--save",     (folder / "save.db").string(),
        };
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    }

    testsupport::TempFolder folder{"novels-main"};
};

// Input that is not what the program takes is refused before the run starts, with status 2 and
// the reason, at once: nothing is read without end, nothing waits on a pipe nobody writes, and
// an empty save path never falls back to the player's own save.
TEST_F(MainTest, BadInputIsRefusedWithStatusTwoBeforeTheRun) {
    const std::filesystem::path fifo = folder / "script.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::filesystem::path binary = Write("binary.txt", std::string("0 tap 1 1\n\x7f"
                                                                         "ELF\0",
                                                                         15));
    const std::filesystem::path home = folder / "home", data = folder / "data";

    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    const Case cases[] = {
        {{"--headless", "--fixed-dt", "nan"}, "--fixed-dt: expected seconds per frame"},
        {{"--headless", "--save", ""}, "--save: expected a path, got an empty one"},
        {{"--headless", "--input", "/dev/zero"}, "/dev/zero: the input script is not a regular"},
        {{"--headless", "--input", fifo.string()}, "the input script is not a regular file"},
        {{"--headless", "--input", binary.string()}, "binary.txt:2: a zero byte at column 5"},
    };
    for (const Case& c : cases) {
        Outcome run = RunNovels(c.args, {"HOME=" + home.string(), "XDG_DATA_HOME=" + data.string()},
                                folder / "errors.txt");
        EXPECT_EQ(run.Status, 2) << c.says << "\n" << run.Errors;
        EXPECT_NE(run.Errors.find(c.says), std::string::npos) << run.Errors;
        EXPECT_EQ(run.Errors.find("ELF"), std::string::npos) << run.Errors;
    }
    // No save was made where the player's would be.
    EXPECT_FALSE(std::filesystem::exists(home));
    EXPECT_FALSE(std::filesystem::exists(data));
}

// A transcript or a screenshot that cannot be written is said at once, on stderr, and fails the
// run (status 1) when it ends; the run itself plays on.
TEST_F(MainTest, OutputThatCannotBeWrittenFailsTheRun) {
    const std::filesystem::path script = Write("script.txt", "0.1 shot full\n");
    std::filesystem::create_directories(folder / "shots");
    std::filesystem::create_symlink("/dev/full", folder / "shots" / "full.png");

    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    const Case cases[] = {
        {{"--input", script.string(), "--shots", (folder / "shots").string(), "--transcript",
          "/dev/full"},
         "[error] cannot write the transcript /dev/full (No space left on device)"},
        {{"--input", script.string(), "--shots", (folder / "shots").string(), "--transcript",
          (folder / "run.jsonl").string()},
         "shots/full.png cannot be written (No space left on device)"},
    };
    for (const Case& c : cases) {
        Outcome run = RunNovels(ScriptedRun(c.args), {}, folder / "errors.txt");
        EXPECT_EQ(run.Status, 1) << run.Errors;
        EXPECT_NE(run.Errors.find(c.says), std::string::npos) << run.Errors;
    }
    // The run played to its end though the picture was lost; that shot is not in the record.
    const std::string transcript = ReadFile(folder / "run.jsonl");
    EXPECT_NE(transcript.find(R"({"frame":30,"time":0.600,"event":"quit"})"), std::string::npos)
        << transcript;
    EXPECT_EQ(transcript.find(R"("event":"shot")"), std::string::npos) << transcript;
}

// A run that plays by itself makes a folder of its own only for what it was not given a place
// for, names a folder only when it made one, and leaves none behind empty.
TEST_F(MainTest, ASelfPlayedRunNamesAndLeavesOnlyAFolderItNeeded) {
    struct Case {
        const char* what;
        bool giveSave;
        size_t foldersLeft;
    };
    const Case cases[] = {
        {"transcript, shots and save given", true, 0},
        {"transcript and shots given", false, 1},
    };
    for (const Case& c : cases) {
        const std::filesystem::path temporary = folder / "tmp";
        std::filesystem::remove_all(temporary);
        std::filesystem::create_directories(temporary);
        const std::filesystem::path transcript = folder / "run.jsonl", shots = folder / "shots";
        std::vector<std::string> args = {"--headless",   "--fixed-dt",   "0.02",
                                         "--max-frames", "30",           "--size",
                                         "320x180",      "--transcript", transcript.string(),
                                         "--shots",      shots.string()};
        if (c.giveSave) args.insert(args.end(), {"--save", (folder / "save.db").string()});
        Outcome run = RunNovels(args, {"TMPDIR=" + temporary.string()}, folder / "errors.txt");
        EXPECT_EQ(run.Status, 0) << c.what << "\n" << run.Errors;

        std::vector<std::filesystem::path> left;
        for (const auto& entry : std::filesystem::directory_iterator(temporary))
            left.push_back(entry.path());
        ASSERT_EQ(left.size(), c.foldersLeft) << c.what;
        EXPECT_NE(run.Output.find("transcript in " + transcript.string()), std::string::npos)
            << c.what << "\n"
            << run.Output;
        if (left.empty()) {
            EXPECT_EQ(run.Output.find("novels-run-"), std::string::npos) << run.Output;
            continue;
        }
        // The folder holds the save, and the run says so.
        EXPECT_TRUE(std::filesystem::exists(left[0] / "save.db")) << c.what;
        EXPECT_NE(run.Output.find("save in " + left[0].string()), std::string::npos) << run.Output;
    }
}

// SIGTERM and SIGINT end a run cleanly with status 0 at any point of its life: raised as the
// program starts (before the command line is read) the run stops before its first frame;
// raised while it tears down it changes nothing.
TEST_F(MainTest, AStopSignalAtStartOrDuringTeardownEndsTheRunWithStatusZero) {
    const std::filesystem::path script = Write("script.txt", "0 tap 10 10\n");
    struct Case {
        const char* raise;
        const char* lastLine;
    };
    const Case cases[] = {
        {"TERM@start", R"({"frame":0,"time":0.000,"event":"quit"})"},
        {"INT@start", R"({"frame":0,"time":0.000,"event":"quit"})"},
        {"TERM@teardown", R"({"frame":30,"time":0.600,"event":"quit"})"},
        {"INT@teardown", R"({"frame":30,"time":0.600,"event":"quit"})"},
    };
    for (const Case& c : cases) {
        const std::filesystem::path transcript = folder / "run.jsonl";
        Outcome run = RunNovels(
            ScriptedRun({"--input", script.string(), "--transcript", transcript.string()}),
            {std::string("STAGE_TEST_RAISE=") + c.raise}, folder / "errors.txt");
        EXPECT_EQ(run.Status, 0) << c.raise << "\n" << run.Errors;
        const std::string lines = ReadFile(transcript);
        EXPECT_TRUE(lines.ends_with(std::string(c.lastLine) + "\n")) << c.raise << "\n" << lines;
    }
}

}  // namespace
