#include <filesystem>
#include <iostream>

#include "app/CommandLine.h"
#include "engine/app/App.h"
#include "engine/data/ResourcePath.h"
#include "engine/input/ScriptedInput.h"
#include "engine/render/Renderer.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/ScreenPoint.h"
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

    // A window unless asked otherwise; with no display the run says so and goes on headless.
    bool headless = options.Headless;
    if (!headless) {
        if (std::string problem = stage::Renderer::DisplayProblem(); !problem.empty()) {
            std::cerr << "novels: no display (" << problem << "): running headless\n";
            headless = true;
        }
    }

    stage::App app({.Headless = headless,
                    .FixedDelta = options.FixedDt,
                    .MaxFrames = options.MaxFrames,
                    .Seed = options.Seed});
    stage::Scene& scene = app.GetScene();
    auto& renderer = scene.AddSystem<stage::Renderer>(
        scene, stage::RendererDef{.Headless = headless,
                                  .Width = options.Width,
                                  .Height = options.Height,
                                  .Title = "novels"});
    // The renderer owns SDL's event queue; the input layer drains it first in every frame.
    stage::Input& input = stage::Input::Of(scene);
    input.SetScreenSize(renderer.ScreenSize());
    input.SetEventPump([&renderer] { renderer.PumpEvents(); });
    renderer.AddEventSink([&input](const SDL_Event& event) { input.OnSdlEvent(event); });
    // Taps reach the UI's buttons, sliders and drag receivers.
    stage::EventSystem::Of(scene);

    if (script) {
        stage::ScriptHooks hooks;
        hooks.Locate = [](stage::SceneObject& object) { return stage::ScreenCenterOf(object); };
        hooks.Shot = [&renderer, shots = options.ShotsDir](std::string_view name) {
            if (shots.empty()) {
                std::cerr << "novels: shot " << name << " skipped: no --shots DIR was given\n";
                return;
            }
            renderer.SaveScreenshot(std::filesystem::path(shots) / (std::string(name) + ".png"));
        };
        input.SetSource(std::make_unique<stage::ScriptedInput>(std::move(*script), hooks));
    }
    return app.Run();
}
