/*
 * Runs a program as a child process and collects what it leaves behind. StartProgram builds the
 * child's environment and argument arrays, redirects its output to files and returns without
 * waiting; WaitProgram reaps the child and turns its wait status into one number. RunProgram
 * chains the two and reads both files back only after the child has ended, so the text is
 * complete.
 */
#include "tests/app/ProgramRun.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <string_view>

extern char** environ;

namespace apptest {

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

pid_t StartProgram(const std::string& program, const std::vector<std::string>& args,
                   const std::vector<std::string>& variables,
                   const std::filesystem::path& errorsFile,
                   const std::optional<std::filesystem::path>& outputFile) {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        const std::string_view text = *entry;
        bool overridden = false;
        // Names are compared with their '=' included, so TMPDIR=/x drops an inherited TMPDIR=/tmp
        // but keeps TMPDIR2=/tmp.
        for (const std::string& variable : variables)
            overridden |= text.substr(0, text.find('=') + 1) ==
                          std::string_view(variable).substr(0, variable.find('=') + 1);
        if (!overridden) environment.emplace_back(text);
    }
    environment.insert(environment.end(), variables.begin(), variables.end());

    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    // These pointers lead into the strings of `environment`, so it must be complete by now: a
    // later insertion could move the strings and leave the pointers dangling.
    std::vector<char*> envp;
    for (std::string& variable : environment)
        envp.push_back(variable.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    if (outputFile)
        posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, outputFile->c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
    else
        posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, STDERR_FILENO, errorsFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t child = 0;
    const int spawned =
        posix_spawnp(&child, program.c_str(), &files, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&files);
    // posix_spawnp returns an error number instead of setting errno; 0 means the child was
    // created.
    return spawned == 0 ? child : -1;
}

int WaitProgram(pid_t child) {
    int status = 0;
    // A signal handled in this process can interrupt the wait, which is then taken up again.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // An exit with 3 gives 3; an end by signal 11 gives 139.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

Outcome RunProgram(const std::string& program, const std::vector<std::string>& args,
                   const std::vector<std::string>& variables,
                   const std::filesystem::path& errorsFile) {
    const std::filesystem::path outputFile = errorsFile.string() + ".out";
    Outcome outcome;
    const pid_t child = StartProgram(program, args, variables, errorsFile, outputFile);
    // Status keeps its initial -1 and both texts stay empty.
    if (child < 0) return outcome;
    outcome.Status = WaitProgram(child);
    outcome.Errors = ReadFile(errorsFile);
    outcome.Output = ReadFile(outputFile);
    return outcome;
}

Outcome RunNovels(const std::vector<std::string>& args, const std::vector<std::string>& variables,
                  const std::filesystem::path& errorsFile) {
    return RunProgram(NOVELS_EXECUTABLE, args, variables, errorsFile);
}

}  // namespace apptest
