#include <iostream>

#include "app/CommandLine.h"
#include "engine/app/App.h"
#include "engine/input/ScriptedInput.h"
#include "engine/store/StorePath.h"

int main(int argc, char** argv) {
    CommandLine options;
    if (auto status = ParseCommandLine(argc, argv, options)) return *status;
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
