#include <iostream>

#include "app/CommandLine.h"
#include "engine/app/App.h"
#include "engine/data/ResourcePath.h"
#include "engine/input/ScriptedInput.h"
#include "engine/store/StorePath.h"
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
    CommandLine options;
    if (auto status = ParseCommandLine(argc, argv, options)) return *status;
    stage::ResourcePath::SetRoot(ContentRoot(options));
    if (options.Tool == CommandLine::ToolKind::Lint) {
        if (!options.LintDir.empty()) stage::ResourcePath::SetRoot(options.LintDir);
        return novels::RunLint(std::cout);
    }
    if (options.Tool == CommandLine::ToolKind::Schema) return novels::RunSchema(std::cout);
    if (!options.SavePath.empty()) stage::SetStorePath(options.SavePath);

    // The whole input script is checked before the run starts.
    std::optional<stage::InputScript> script;
    if (!options.InputPath.empty()) {
        std::vector<stage::InputScriptError> errors;
        script = stage::InputScript::Load(options.InputPath, errors);
        for (const stage::InputScriptError& error : errors)
            std::cerr << "novels: " << error.Describe(options.InputPath) << "\n";
        if (!errors.empty()) return 2;
    }

    stage::App app({.Headless = options.Headless,
                    .FixedDelta = options.FixedDt,
                    .MaxFrames = options.MaxFrames,
                    .Seed = options.Seed});
    if (script) {
        stage::Input& input = stage::Input::Of(app.GetScene());
        input.SetSource(std::make_unique<stage::ScriptedInput>(std::move(*script)));
    }
    return app.Run();
}
