#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// Whole runs of a program, for the tests that run the game itself.
namespace apptest {

struct Outcome {
    int Status = -1;  // the exit status, or 128 + the signal that ended it, as a shell shows it
    std::string Errors;
    std::string Output;
};

std::string ReadFile(const std::filesystem::path& file);

// Starts `program` (a path, or a name found on PATH) with `args`, in this process's environment
// with `variables` (NAME=VALUE) set on top, its stderr written to `errorsFile` and its stdout to
// `outputFile` (none: dropped), and does not wait for it. Open descriptors without close-on-exec
// (a pipe's end) are inherited. The child's id, or -1 when it could not start.
pid_t StartProgram(const std::string& program, const std::vector<std::string>& args,
                   const std::vector<std::string>& variables,
                   const std::filesystem::path& errorsFile,
                   const std::optional<std::filesystem::path>& outputFile);

// Waits for a started program to end: its exit status, or 128 + the signal that ended it.
int WaitProgram(pid_t child);

// Runs `program` (a path, or a name found on PATH) with `args`, in this process's environment
// with `variables` (NAME=VALUE) set on top, its stderr written to `errorsFile` and its
// stdout beside it (`errorsFile` + ".out"), and waits for it to end.
Outcome RunProgram(const std::string& program, const std::vector<std::string>& args,
                   const std::vector<std::string>& variables,
                   const std::filesystem::path& errorsFile);

// The same for the novels program of this build.
Outcome RunNovels(const std::vector<std::string>& args, const std::vector<std::string>& variables,
                  const std::filesystem::path& errorsFile);

}  // namespace apptest
