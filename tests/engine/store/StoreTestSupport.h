#pragma once

// Helpers for tests of stores on awkward files: another program with the database open (the
// sqlite3 shell in a child process), a child process that cannot write a folder, and the bytes
// and file names a refused database must keep.

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Log.h"
#include "engine/store/KeyValueStore.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"

extern char** environ;

namespace storetest {

namespace fs = std::filesystem;

inline std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The names in a folder, to see that nothing was left beside a refused file.
inline std::set<std::string> FilesIn(const fs::path& folder) {
    std::set<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
        names.insert(entry.path().filename().string());
    return names;
}

// A fresh folder per test, and the log lines written while the test runs.
class StoreTest : public ::testing::Test {
protected:
    fs::path File(std::string_view name = "save.db") const { return _folder / name; }

    std::unique_ptr<stage::KeyValueStore> OpenOrFail(const fs::path& path) {
        stage::StoreOpenResult opened = stage::KeyValueStore::Open(path);
        EXPECT_TRUE(opened.Store) << opened.Error;
        return std::move(opened.Store);
    }

    int CountLines(stage::LogKind kind) const { return _log.Count(kind); }
    // The first line of this kind that holds `text`, or none.
    std::optional<std::string> FindLine(stage::LogKind kind, std::string_view text) const {
        for (const std::string& line : _log.Messages({kind}))
            if (line.find(text) != std::string::npos) return line;
        return std::nullopt;
    }

    testsupport::TempFolder _folder{"stage-store"};
    testsupport::LogCapture _log;
};

// Another program with the database open: the sqlite3 shell, fed statements through a pipe.
// Run returns once the shell has run them (it prints a marker after them), so a lock taken by
// a statement is held when Run returns, until a later statement or Quit lets it go.
class OtherProgram {
public:
    explicit OtherProgram(const fs::path& database) {
        // A shell that died must fail the test, not kill it.
        signal(SIGPIPE, SIG_IGN);
        int input[2], output[2];
        if (pipe(input) != 0 || pipe(output) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input[0], 0);
        posix_spawn_file_actions_adddup2(&actions, output[1], 1);
        for (int fd : {input[0], input[1], output[0], output[1]})
            posix_spawn_file_actions_addclose(&actions, fd);
        std::string file = database.string();
        char* argv[] = {const_cast<char*>("sqlite3"), const_cast<char*>("-batch"), file.data(),
                        nullptr};
        if (posix_spawnp(&_pid, "sqlite3", &actions, nullptr, argv, environ) != 0) _pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(input[0]);
        close(output[1]);
        _in = input[1];
        _out = fdopen(output[0], "r");
    }
    ~OtherProgram() { Quit(); }
    OtherProgram(const OtherProgram&) = delete;
    OtherProgram& operator=(const OtherProgram&) = delete;

    bool Started() const { return _pid > 0; }

    // Runs the statements; returns the lines they printed. Empty and false on failure.
    bool Run(std::string_view sql, std::vector<std::string>* printed = nullptr) {
        if (!Started()) return false;
        const std::string marker = "done " + std::to_string(++_runs);
        std::string text = std::string(sql) + "\nSELECT '" + marker + "';\n";
        if (write(_in, text.data(), text.size()) != ssize_t(text.size())) return false;
        char line[4096];
        while (std::fgets(line, sizeof line, _out)) {
            std::string read(line);
            if (!read.empty() && read.back() == '\n') read.pop_back();
            if (read == marker) return true;
            if (printed) printed->push_back(read);
        }
        return false;
    }

    // Ends the shell, which lets go of every lock.
    void Quit() {
        if (_pid <= 0) return;
        close(_in);
        int status = 0;
        waitpid(_pid, &status, 0);
        std::fclose(_out);
        _pid = -1;
    }

private:
    pid_t _pid = -1;
    int _in = -1;
    FILE* _out = nullptr;
    int _runs = 0;
};

// What a child that cannot write the folder reports when it could not be made so.
constexpr int kNoUnprivilegedUser = 77;

// Runs `body` in a child process for which `folder` is read-only (mode 0555; a child of root
// also gives up root, which writes anyway, for the user "nobody"), and returns its exit status:
// `body`'s result, kNoUnprivilegedUser, or -1 when it did not exit. `body` must not use the test
// framework's assertions: it says what went wrong through its result. The folder and its parent
// are left readable by everyone, the folder writable again afterwards.
inline int InChildThatCannotWrite(const fs::path& folder, const std::function<int()>& body) {
    chmod(folder.parent_path().c_str(), 0755);
    chmod(folder.c_str(), 0555);
    pid_t child = fork();
    if (child == 0) {
        if (geteuid() == 0) {
            const gid_t nobodyGroup = 65534;
            const uid_t nobody = 65534;
            if (setgroups(0, nullptr) != 0 || setgid(nobodyGroup) != 0 || setuid(nobody) != 0)
                _exit(kNoUnprivilegedUser);
        }
        if (access(folder.c_str(), W_OK) == 0) _exit(kNoUnprivilegedUser);
        _exit(body());
    }
    int status = 0;
    waitpid(child, &status, 0);
    chmod(folder.c_str(), 0755);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace storetest
