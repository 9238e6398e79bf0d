#include "app/GameRun.h"

#include <stdlib.h>

#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "app/AutoPlay.h"
#include "app/GameSession.h"
#include "engine/data/ResourcePath.h"
#include "engine/input/ScriptedInput.h"
#include "engine/render/Renderer.h"
#include "engine/store/StorePath.h"
#include "engine/ui/ScreenPoint.h"
#include "game/GameManager.h"
#include "game/Transcript.h"

namespace {

// A fresh folder for a run that plays by itself: its transcript, screenshots and save.
std::filesystem::path MakeRunFolder() {
    std::error_code error;
    std::filesystem::path base = std::filesystem::temp_directory_path(error);
    if (error) base = ".";
    std::string pattern = (base / "novels-run-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return {};
    return pattern;
}

// Where a self-played run writes, as it tells the person who started it: its own folder by name
// when it made one (and it still stands), the places it was given otherwise.
std::string WhereTheRunWrites(const CommandLine& options, const std::filesystem::path& runFolder) {
    std::error_code error;
    const bool folder = !runFolder.empty() && std::filesystem::exists(runFolder, error);
    auto inFolder = [&](const std::string& path) {
        return folder && std::filesystem::path(path).parent_path() == runFolder;
    };
    if (inFolder(options.TranscriptPath) && inFolder(options.ShotsDir))
        return "transcript and screenshots in " + runFolder.string();
    std::string where =
        "transcript in " + options.TranscriptPath + ", screenshots in " + options.ShotsDir;
    if (inFolder(options.SavePath)) where += ", save in " + runFolder.string();
    return where;
}

// The transcript's events, as the input script's `after` lines read them.
void NotifyScript(stage::ScriptedInput& script, const Transcript::Event& event) {
    thread_local std::vector<stage::ScriptEventField> fields;
    fields.clear();
    for (const Transcript::Field& field : event.Fields)
        fields.push_back({field.Key, field.Value});
    script.Notify(event.Name, fields);
}

// A screenshot into the --shots folder, reported in the transcript; `failed` is raised when one
// cannot be written.
auto ShotTaker(stage::Renderer& renderer, std::string shots, bool& failed) {
    return [&renderer, &failed, shots = std::move(shots)](std::string_view name) {
        if (shots.empty()) {
            std::cerr << "novels: shot " << name << " skipped: no --shots DIR was given\n";
            return;
        }
        if (renderer.SaveScreenshot(std::filesystem::path(shots) / (std::string(name) + ".png")))
            Transcript::Shot(name);
        else
            failed = true;
    };
}

}  // namespace

int RunGame(CommandLine options) {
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

    // A headless run with no script plays the story by itself, so that a demonstration never
    // touches a player's save: what it was not given a place for (transcript, screenshots,
    // save) goes into a folder of its own, made only when something needs it.
    const bool autoplay = headless && !script;
    std::filesystem::path runFolder;
    if (autoplay) {
        const bool needsFolder =
            options.TranscriptPath.empty() || options.ShotsDir.empty() || options.SavePath.empty();
        if (needsFolder) runFolder = MakeRunFolder();
        if (needsFolder && runFolder.empty()) {
            std::cerr << "novels: cannot make a folder for the run's transcript and pictures\n";
            return 1;
        }
        if (options.TranscriptPath.empty())
            options.TranscriptPath = (runFolder / "transcript.jsonl").string();
        if (options.ShotsDir.empty()) options.ShotsDir = (runFolder / "shots").string();
        if (options.SavePath.empty()) options.SavePath = (runFolder / "save.db").string();
        std::cout << "novels: no input script: playing the story by itself; "
                  << WhereTheRunWrites(options, runFolder) << std::endl;
    }
    // The player's saves live in the game's own folder of the user's data folder.
    stage::SetStoreApplication(kGameName);
    if (!options.SavePath.empty()) stage::SetStorePath(options.SavePath);

    GameSessionDef def{.Platform = {.Display = headless ? stage::PlatformDisplay::Headless
                                                        : stage::PlatformDisplay::Window,
                                    .Width = options.Width,
                                    .Height = options.Height,
                                    .Title = std::string(kGameName),
                                    .FixedDelta = options.FixedDt,
                                    .MaxFrames = options.MaxFrames,
                                    .Seed = options.Seed}};
    // The transcript is kept when it is written, or followed by a script or the autoplay.
    def.KeepTranscript = script || autoplay;
    if (!options.TranscriptPath.empty()) {
        std::string error;
        def.TranscriptOut = Transcript::OpenFile(options.TranscriptPath, error);
        if (!def.TranscriptOut) {
            std::cerr << "novels: " << error << "\n";
            return 1;
        }
        def.TranscriptName = "the transcript " + options.TranscriptPath;
    }
    if (options.StartChapter) def.StartAt = {{*options.StartChapter, *options.StartSection}};

    // Who plays: the script, the autoplay, or (neither) the player at the window. Both follow
    // the story through the transcript, which stands by the time they are made.
    stage::ScriptedInput* scripted = nullptr;
    AutoPlay* player = nullptr;
    bool shotFailed = false;
    if (script) {
        def.Platform.MakeInput = [&](stage::Platform& platform) {
            stage::ScriptHooks hooks;
            hooks.Locate = [](stage::SceneObject& object) { return stage::ScreenCenterOf(object); };
            hooks.Shot = ShotTaker(platform.GetRenderer(), options.ShotsDir, shotFailed);
            hooks.Warning = [](std::string_view message) { Transcript::Warning(message); };
            auto source = std::make_unique<stage::ScriptedInput>(std::move(*script), hooks);
            scripted = source.get();
            Transcript::Of(platform.GetScene())
                ->AddObserver(
                    [scripted](const Transcript::Event& event) { NotifyScript(*scripted, event); });
            return std::unique_ptr<stage::InputSource>(std::move(source));
        };
    } else if (autoplay) {
        def.Platform.MakeInput = [&](stage::Platform& platform) {
            stage::Scene& scene = platform.GetScene();
            auto source = std::make_unique<AutoPlay>(
                scene, *Transcript::Of(scene), AutoPlay::Settings{},
                ShotTaker(platform.GetRenderer(), options.ShotsDir, shotFailed));
            player = source.get();
            return std::unique_ptr<stage::InputSource>(std::move(source));
        };
    }

    std::string error;
    std::unique_ptr<GameSession> session = GameSession::Open(std::move(def), error);
    if (!session) {
        std::cerr << "novels: cannot start: " << error << "\n";
        return 1;
    }
    const int status = session->Run();

    if (scripted && scripted->Waiting())
        std::cerr << "novels: the run ended while the input script waited at line "
                  << scripted->Waiting()->Line << ": " << scripted->Waiting()->Text << "\n";
    if (player) {
        if (!player->Problem().empty()) std::cerr << "novels: " << player->Problem() << "\n";
        // A folder of the run's own that the run left empty is not left behind.
        std::error_code error;
        if (!runFolder.empty() && std::filesystem::is_empty(runFolder, error) && !error)
            std::filesystem::remove(runFolder, error);
        std::cout << "novels: " << (player->ReachedEnd() ? "played to the end" : "stopped") << "; "
                  << WhereTheRunWrites(options, runFolder) << std::endl;
    }
    // Output that could not be written fails the run; each failure was told when it happened.
    if (shotFailed || (session->GetTranscript() && session->GetTranscript()->WriteFailed()))
        return 1;
    return status;
}
