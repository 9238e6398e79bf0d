#include <stdlib.h>

#include <filesystem>
#include <iostream>

#include "app/AutoPlay.h"
#include "app/CommandLine.h"
#include "engine/app/App.h"
#include "engine/audio/Audio.h"
#include "engine/data/ResourcePath.h"
#include "engine/data/Template.h"
#include "engine/input/ScriptedInput.h"
#include "engine/render/Renderer.h"
#include "engine/store/StorePath.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/ScreenPoint.h"
#include "game/GameManager.h"
#include "game/Transcript.h"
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

// A fresh folder for a run that plays by itself: its transcript, screenshots and save.
std::filesystem::path MakeRunFolder() {
    std::error_code error;
    std::filesystem::path base = std::filesystem::temp_directory_path(error);
    if (error) base = ".";
    std::string pattern = (base / "novels-run-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return {};
    return pattern;
}

// The transcript's events, as the input script's `after` lines read them.
void NotifyScript(stage::ScriptedInput& script, const Transcript::Event& event) {
    thread_local std::vector<stage::ScriptEventField> fields;
    fields.clear();
    for (const Transcript::Field& field : event.Fields)
        fields.push_back({field.Key, field.Value});
    script.Notify(event.Name, fields);
}

}  // namespace

int main(int argc, char** argv) {
    stage::InstallStopSignals();  // first: a signal at any later point ends the run cleanly
    CommandLine options;
    if (auto status = ParseCommandLine(argc, argv, options)) return *status;
    stage::ResourcePath::SetRoot(ContentRoot(options));
    // The game's own checks (section paths, the title section, named commands) join lint's.
    Novels::RegisterStoryLintChecks();
    if (options.Tool == CommandLine::ToolKind::Lint) {
        if (!options.LintDir.empty()) stage::ResourcePath::SetRoot(options.LintDir);
        return novels::RunLint(std::cout);
    }
    if (options.Tool == CommandLine::ToolKind::Schema) return novels::RunSchema(std::cout);

    // The whole input script is checked before the run starts.
    std::optional<stage::InputScript> script;
    if (!options.InputPath.empty()) {
        std::vector<stage::InputScriptError> errors;
        script = stage::InputScript::Load(options.InputPath, errors);
        for (const stage::InputScriptError& error : errors)
            std::cerr << "novels: " << error.Describe(options.InputPath) << "\n";
        if (!errors.empty()) return 2;
    }

    // A broken install ends here, with every path that is missing named.
    if (std::vector<std::string> missing = GameManager::MissingBootAssets(); !missing.empty()) {
        for (const std::string& path : missing)
            std::cerr << "novels: cannot start: \"" << path << "\" does not load under "
                      << stage::ResourcePath::Root().string() << "\n";
        return 1;
    }

    // A window unless asked otherwise; with no display the run says so and goes on headless.
    bool headless = options.Headless;
    if (!headless) {
        if (std::string problem = stage::Renderer::DisplayProblem(); !problem.empty()) {
            std::cerr << "novels: no display (" << problem << "): running headless\n";
            headless = true;
        }
    }

    // A headless run with no script plays the story by itself into a folder of its own, whose
    // save it uses unless told otherwise, so that a demonstration never touches a player's save.
    const bool autoplay = headless && !script;
    std::filesystem::path runFolder;
    if (autoplay) {
        runFolder = MakeRunFolder();
        if (runFolder.empty()) {
            std::cerr << "novels: cannot make a folder for the run's transcript and pictures\n";
            return 1;
        }
        if (options.TranscriptPath.empty())
            options.TranscriptPath = (runFolder / "transcript.jsonl").string();
        if (options.ShotsDir.empty()) options.ShotsDir = (runFolder / "shots").string();
        if (options.SavePath.empty()) options.SavePath = (runFolder / "save.db").string();
        std::cout << "novels: no input script: playing the story by itself; transcript and "
                     "screenshots in "
                  << runFolder.string() << std::endl;
    }
    if (!options.SavePath.empty()) stage::SetStorePath(options.SavePath);

    stage::App app({.Headless = headless,
                    .FixedDelta = options.FixedDt,
                    .MaxFrames = options.MaxFrames,
                    .Seed = options.Seed});
    stage::Scene& scene = app.GetScene();
    auto& renderer =
        scene.AddSystem<stage::Renderer>(scene, stage::RendererDef{.Headless = headless,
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
    scene.AddSystem<stage::Audio>(scene);

    // The transcript is kept when it is written, or followed by a script or the autoplay.
    Transcript* transcript = nullptr;
    if (!options.TranscriptPath.empty() || script || autoplay) {
        std::unique_ptr<std::ostream> out;
        if (!options.TranscriptPath.empty()) {
            std::string error;
            out = Transcript::OpenFile(options.TranscriptPath, error);
            if (!out) {
                std::cerr << "novels: " << error << "\n";
                return 1;
            }
        }
        transcript = &scene.AddSystem<Transcript>(scene, std::move(out),
                                                  "the transcript " + options.TranscriptPath);
    }
    bool shotFailed = false;
    auto takeShot = [&renderer, &shotFailed, shots = options.ShotsDir](std::string_view name) {
        if (shots.empty()) {
            std::cerr << "novels: shot " << name << " skipped: no --shots DIR was given\n";
            return;
        }
        if (renderer.SaveScreenshot(std::filesystem::path(shots) / (std::string(name) + ".png")))
            Transcript::Shot(name);
        else
            shotFailed = true;
    };

    stage::ScriptedInput* scripted = nullptr;
    AutoPlay* player = nullptr;
    if (script) {
        stage::ScriptHooks hooks;
        hooks.Locate = [](stage::SceneObject& object) { return stage::ScreenCenterOf(object); };
        hooks.Shot = takeShot;
        hooks.Warning = [](std::string_view message) { Transcript::Warning(message); };
        auto source = std::make_unique<stage::ScriptedInput>(std::move(*script), hooks);
        scripted = source.get();
        input.SetSource(std::move(source));
        transcript->AddObserver(
            [scripted](const Transcript::Event& event) { NotifyScript(*scripted, event); });
    } else if (autoplay) {
        auto source =
            std::make_unique<AutoPlay>(scene, *transcript, AutoPlay::Settings{}, takeShot);
        player = source.get();
        input.SetSource(std::move(source));
    }

    // The start scene: the game manager boots as it is built, and enters the title on the
    // first frame (or, with --start, goes straight into the story).
    stage::SceneObject* start = stage::Template::Instantiate(GameManager::StartScenePath, scene);
    GameManager* game = GameManager::Instance();
    if (!start || !game) {
        std::cerr << "novels: cannot start: \"" << GameManager::StartScenePath
                  << "\" holds no GameManager\n";
        return 1;
    }
    if (options.StartChapter) game->SkipTitleTo(*options.StartChapter, *options.StartSection);

    const int status = app.Run();
    Transcript::Quit();

    if (scripted && scripted->Waiting())
        std::cerr << "novels: the run ended while the input script waited at line "
                  << scripted->Waiting()->Line << ": " << scripted->Waiting()->Text << "\n";
    if (player) {
        if (!player->Problem().empty()) std::cerr << "novels: " << player->Problem() << "\n";
        std::cout << "novels: " << (player->ReachedEnd() ? "played to the end" : "stopped")
                  << "; transcript and screenshots in " << runFolder.string() << std::endl;
    }
    // Output that could not be written fails the run; each failure was told when it happened.
    if (shotFailed || (transcript && transcript->WriteFailed())) return 1;
    return status;
}
