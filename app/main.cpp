#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <iostream>

#include "app/CommandLine.h"
#include "app/GameRun.h"
#include "engine/app/App.h"
#include "engine/data/ResourcePath.h"
#include "story/StoryLint.h"
#include "tools/LintCommand.h"
#include "tools/SchemaCommand.h"

namespace {

// --content DIR, else ./content, else the content folder of the source tree this was built from.
std::filesystem::path ContentRoot(const CommandLine& options) {
    if (!options.ContentDir.empty()) return options.ContentDir;
    std::error_code error;
    if (std::filesystem::is_directory("content", error)) return "content";
    return NOVELS_SOURCE_CONTENT;
}

}  // namespace

int main(int argc, char** argv) {
    stage::InstallStopSignals();  // first: a signal at any later point ends the run cleanly
    CommandLine options;
    if (auto status = ParseCommandLine(argc, argv, options)) return *status;
    stage::ResourcePath::SetRoot(ContentRoot(options));
    // The game's own checks (section paths, the title section, named commands) join lint's.
    Novels::RegisterStoryLintChecks();

    switch (options.Tool) {
        case CommandLine::ToolKind::Lint:
            if (!options.LintDir.empty()) stage::ResourcePath::SetRoot(options.LintDir);
            return novels::RunLint(std::cout);
        case CommandLine::ToolKind::Schema:
            return novels::RunSchema(std::cout);
        case CommandLine::ToolKind::None:
            break;
    }
    const int status = RunGame(std::move(options));
    // Everything the run must leave behind is written and closed by now (the save, the
    // transcript, the report); the rest (the window, the audio device, the memory of the
    // content) the OS takes back faster than destructors would, and OpenAL would otherwise
    // close its device again at exit, waiting for its mixer.
    if (kEndProcessAfterRun) {
        std::cout.flush();
        std::cerr.flush();
        std::fflush(nullptr);
        _exit(status);
    }
    return status;
}
