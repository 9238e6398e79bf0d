#include "app/GameRun.h"

#include <stdlib.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "app/AutoPlay.h"
#include "app/CoverageReport.h"
#include "app/GameSession.h"
#include "app/LoggedErrors.h"
#include "app/SceneWatch.h"
#include "app/SessionRecording.h"
#include "app/WindowSettings.h"
#include "debug/TimeLineDebug.h"
#include "engine/app/BootLoads.h"
#include "engine/audio/Audio.h"
#include "engine/data/ResourcePath.h"
#include "engine/data/Template.h"
#include "engine/input/ScriptedInput.h"
#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"
#include "engine/store/KeyValueStore.h"
#include "engine/store/StorePath.h"
#include "engine/ui/ScreenPoint.h"
#include "game/GameManager.h"
#include "game/Transcript.h"
#include "story/NovelsConfig.h"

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

// A frame drawn for the script and reported in the transcript by its pixels' hash; `failed` is
// raised when it cannot be read.
auto FrameReporter(stage::Renderer& renderer, bool& failed) {
    return [&renderer, &failed](std::string_view name) {
        const std::optional<uint64_t> hash = renderer.FrameHash();
        if (!hash) {
            failed = true;
            return;
        }
        char hex[17];
        std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(*hash));
        Transcript::Frame(name, hex);
    };
}

// "3 chapters: chapter 0 with 2 sections, chapter 1 with 1 section, ..."
std::string StoryOutline(const NovelsConfig& story) {
    const size_t chapters = story.Chapters.size();
    std::string outline = std::to_string(chapters) + (chapters == 1 ? " chapter" : " chapters");
    for (size_t i = 0; i < chapters; ++i) {
        const size_t sections = story.Chapters[i].SectionNodes.size();
        outline += (i == 0 ? ": " : ", ") + std::string("chapter ") + std::to_string(i) + " with " +
                   std::to_string(sections) + (sections == 1 ? " section" : " sections");
    }
    return outline;
}

// The author's shortcut names a section the story has; empty when it does, else the message.
std::string CheckStartPosition(int32_t chapter, int32_t section) {
    const NovelsConfig* story = NovelsConfig::Instance();
    if (!story) return {};  // the boot check has named the missing configuration
    const std::string asked = "--start " + std::to_string(chapter) + " " + std::to_string(section);
    if (size_t(chapter) >= story->Chapters.size())
        return asked + ": the story has no chapter " + std::to_string(chapter) + "; it has " +
               StoryOutline(*story);
    if (size_t(section) >= story->Chapters[size_t(chapter)].SectionNodes.size())
        return asked + ": chapter " + std::to_string(chapter) + " has no section " +
               std::to_string(section) + "; the story has " + StoryOutline(*story);
    return {};
}

// The save database's entries as a session would open them; none for a file not there yet.
stage::StoreEntries StoredEntries(const std::filesystem::path& database) {
    std::error_code error;
    if (!std::filesystem::exists(database, error)) return {};
    stage::StoreOpenResult opened = stage::KeyValueStore::Open(
        database, stage::StoreOpenDef{.Locked = stage::LockedFile::ReadAround,
                                      .Logging = stage::StoreLogging::Quiet});
    if (!opened.Store) return {};
    return opened.Store->Entries().value_or(stage::StoreEntries{});
}

}  // namespace

int RunGame(CommandLine options) {
    // Large drawings stay rasterised in the game's cache folder, so that the next start reads
    // them; and what the last start loaded before its first frame is loaded ahead, from a list
    // beside them, on workers, while this thread reads the content and starts the display and
    // the audio device.
    const std::filesystem::path artCache = stage::Sprite::DefaultRasterCache(kGameName);
    stage::Sprite::SetRasterCache(artCache);
    std::optional<stage::BootLoads> boot;
    if (!artCache.empty()) boot.emplace(stage::BootLoads::ListFor(artCache.parent_path()));
    // The sound device opens on a worker too, for the platform's audio to take.
    stage::AudioDeviceAhead audioAhead;
    // A strict run hears every error from here on, the boot's included.
    std::optional<LoggedErrors> strict;
    if (options.Strict) strict.emplace();
    // What the run reaches (--report), from the boot on.
    std::unique_ptr<CoverageReport> coverage;
    if (!options.ReportPath.empty()) coverage = std::make_unique<CoverageReport>();

    // A replay is the recorded session: its size, seed, start and save; it plays headless.
    std::shared_ptr<SessionReplay> replay;
    if (!options.ReplayPath.empty()) {
        std::string error;
        std::optional<SessionRecording> recording =
            SessionRecording::Load(options.ReplayPath, error);
        if (!recording) {
            std::cerr << "novels: --replay: " << error << "\n";
            return 2;
        }
        const RecordedStart& start = recording->Start;
        options.Headless = true;
        options.Width = start.Width;
        options.Height = start.Height;
        options.Seed = start.Seed;
        if (start.StartAt) {
            options.StartChapter = start.StartAt->first;
            options.StartSection = start.StartAt->second;
        }
        options.FastForward = start.FastForward;
        const int64_t frames = int64_t(recording->Frames.size());
        if (options.MaxFrames < 0 || options.MaxFrames > frames) options.MaxFrames = frames;
        if (!recording->Ended)
            std::cerr << "novels: " << options.ReplayPath
                      << " has no end line: the recorded run stopped before it could end; its "
                      << frames << " frames are replayed\n";
        replay = std::make_shared<SessionReplay>(
            std::make_shared<const SessionRecording>(std::move(*recording)));
    }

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
    // A start past the story would play nothing: it is a mistake in the arguments.
    if (options.StartChapter) {
        if (std::string problem = CheckStartPosition(*options.StartChapter, *options.StartSection);
            !problem.empty()) {
            std::cerr << "novels: " << problem << "\nRun 'novels --help' for the options.\n";
            return 2;
        }
    }

    // A scene opened on its own must be one: a path that builds nothing is a mistake in the
    // arguments, said before anything opens.
    if (!options.ScenePath.empty() && !stage::Template::Load(options.ScenePath)) {
        std::cerr << "novels: --scene: \"" << options.ScenePath
                  << "\" loads no scene template under " << stage::ResourcePath::Root().string()
                  << " (a story scene is a template such as EventScene/Scene_Cottage)\n";
        return 2;
    }

    // A window unless asked otherwise; with no display the run says so and goes on headless.
    bool headless = options.Headless;
    if (!headless) {
        // The game's only text fields (the debug panel's) take numbers.
        stage::Renderer::WithoutComposeSequences();
        if (std::string problem = stage::Renderer::DisplayProblem(); !problem.empty()) {
            std::cerr << "novels: no display (" << problem << "): running headless\n";
            headless = true;
        }
    }

    // A headless run with no script plays the story by itself, so that a demonstration never
    // touches a player's save: what it was not given a place for (transcript, screenshots,
    // save) goes into a folder of its own, made only when something needs it. A replay keeps
    // its transcript and save in such a folder too.
    const bool autoplay = (headless || options.AutoPlay) && !script && !replay;
    const bool sceneOnly = !options.ScenePath.empty();
    std::filesystem::path runFolder;
    if (autoplay || replay) {
        const bool needsFolder = options.TranscriptPath.empty() || options.SavePath.empty() ||
                                 (autoplay && options.ShotsDir.empty());
        if (needsFolder) runFolder = MakeRunFolder();
        if (needsFolder && runFolder.empty()) {
            std::cerr << "novels: cannot make a folder for the run's transcript and pictures\n";
            return 1;
        }
        if (options.TranscriptPath.empty())
            options.TranscriptPath = (runFolder / "transcript.jsonl").string();
        if (options.SavePath.empty()) options.SavePath = (runFolder / "save.db").string();
    }
    if (autoplay) {
        if (options.ShotsDir.empty()) options.ShotsDir = (runFolder / "shots").string();
        std::cout << (sceneOnly ? "novels: no input script: watching the scene's timeline; "
                                : "novels: no input script: playing the story by itself; ")
                  << WhereTheRunWrites(options, runFolder) << std::endl;
    }
    if (replay) {
        // The replay's save starts as the recorded session's did, in the run's own folder.
        stage::StoreOpenResult opened = stage::KeyValueStore::Open(options.SavePath);
        std::vector<stage::StoreChange> changes;
        for (const auto& [key, value] : replay->Recording().Start.Store)
            changes.push_back({key, value});
        if (!opened.Store || !opened.Store->Apply(changes).Ok()) {
            std::cerr << "novels: cannot make the replay's save " << options.SavePath << "\n";
            return 1;
        }
        std::cout << "novels: replaying " << options.ReplayPath << " ("
                  << replay->Recording().Frames.size() << " frames); transcript and save in "
                  << runFolder.string() << std::endl;
    }
    // The player's saves live in the game's own folder of the user's data folder.
    stage::SetStoreApplication(kGameName);
    if (!options.SavePath.empty()) stage::SetStorePath(options.SavePath);

    // A window opens at the size and in the mode the player left it in, unless told otherwise.
    std::optional<WindowSettings> storedWindow;
    if (!headless) storedWindow = WindowSettings::Stored(StoredEntries(stage::StorePath()));
    if (storedWindow && !options.SizeGiven) {
        options.Width = storedWindow->Width;
        options.Height = storedWindow->Height;
    }

    GameSessionDef def{
        .Platform = {
            .Display = headless ? stage::PlatformDisplay::Headless : stage::PlatformDisplay::Window,
            .Width = options.Width,
            .Height = options.Height,
            .Title = std::string(kGameName),
            .Renderer = options.Renderer,
            .Fullscreen = storedWindow && !options.SizeGiven && storedWindow->Fullscreen,
            .FixedDelta = options.FixedDt,
            .MaxFrames = options.MaxFrames,
            .Seed = options.Seed,
            .Teardown = kEndProcessAfterRun ? stage::PlatformTeardown::ProcessExit
                                            : stage::PlatformTeardown::Whole}};
    // The transcript is kept when it is written, or followed by a script or the autoplay.
    def.KeepTranscript = script || autoplay || coverage;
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
    def.Debug = options.Debug;
    def.FastForward = options.FastForward;
    def.StoredWindow = storedWindow;
    def.ScenePath = options.ScenePath;
    def.Watch = options.Watch;
    def.ShowErrors = options.Watch || options.Debug;

    // Who plays: the script, the autoplay, or (neither) the player at the window. Both follow
    // the story through the transcript, which stands by the time they are made.
    stage::ScriptedInput* scripted = nullptr;
    AutoPlay* player = nullptr;
    SceneWatch* watch = nullptr;
    // The session is made after its input source's maker: the watch finds the scene's helper
    // through it.
    GameSession* opened = nullptr;
    bool shotFailed = false;
    if (script) {
        def.Platform.MakeInput = [&](stage::Platform& platform) {
            stage::ScriptHooks hooks;
            hooks.Locate = [](stage::SceneObject& object) { return stage::ScreenCenterOf(object); };
            hooks.Shot = ShotTaker(platform.GetRenderer(), options.ShotsDir, shotFailed);
            hooks.Frame = FrameReporter(platform.GetRenderer(), shotFailed);
            hooks.Warning = [](std::string_view message) { Transcript::Warning(message); };
            auto source = std::make_unique<stage::ScriptedInput>(std::move(*script), hooks);
            scripted = source.get();
            Transcript::Of(platform.GetScene())
                ->AddObserver(
                    [scripted](const Transcript::Event& event) { NotifyScript(*scripted, event); });
            return std::unique_ptr<stage::InputSource>(std::move(source));
        };
    } else if (autoplay && sceneOnly) {
        def.Platform.MakeInput = [&](stage::Platform& platform) {
            stage::Scene& scene = platform.GetScene();
            auto source = std::make_unique<SceneWatch>(
                *Transcript::Of(scene), SceneWatch::Settings{},
                [&opened]() -> stage::TimelinePlayer* {
                    TimeLineDebug* helper = opened ? opened->SceneHelper() : nullptr;
                    return helper ? helper->Player() : nullptr;
                },
                ShotTaker(platform.GetRenderer(), options.ShotsDir, shotFailed));
            watch = source.get();
            return std::unique_ptr<stage::InputSource>(std::move(source));
        };
    } else if (replay) {
        def.Platform.MakeInput = [&](stage::Platform& platform) {
            return SessionReplay::MakeInput(replay, platform.GetRenderer());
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

    // A recording holds the save as the session opens it, so its file is opened (and the save
    // read) before the session.
    std::unique_ptr<std::ostream> recordingOut;
    stage::StoreEntries storedAtStart;
    if (!options.RecordPath.empty()) {
        recordingOut =
            std::make_unique<std::ofstream>(options.RecordPath, std::ios::binary | std::ios::trunc);
        if (!*recordingOut) {
            std::cerr << "novels: cannot write the recording " << options.RecordPath << " ("
                      << std::strerror(errno) << ")\n";
            return 1;
        }
        storedAtStart = StoredEntries(stage::StorePath());
    }

    std::string error;
    std::unique_ptr<GameSession> session = GameSession::Open(std::move(def), error);
    if (!session) {
        std::cerr << "novels: cannot start: " << error << "\n";
        return 1;
    }
    opened = session.get();
    // What a plain start loads up to its first drawn frame is what the next one loads ahead.
    if (boot && options.ScenePath.empty() && !options.StartChapter && !replay)
        boot->FinishWhenDrawn(session->GetScene(),
                              [&renderer = session->GetPlatform().GetRenderer()] {
                                  return renderer.FramesDrawn() > 0;
                              });
    if (replay) SessionReplay::DriveClock(replay, session->GetPlatform().GetApp());
    SessionRecorder* recorder = nullptr;
    if (recordingOut) {
        stage::Platform& platform = session->GetPlatform();
        const stage::Vec2 screen = platform.GetRenderer().ScreenSize();
        RecordedStart start{.Width = int(screen.x),
                            .Height = int(screen.y),
                            .Seed = options.Seed,
                            .StartAt = std::nullopt,
                            .Store = std::move(storedAtStart)};
        if (options.StartChapter) start.StartAt = {{*options.StartChapter, *options.StartSection}};
        start.FastForward = options.FastForward;
        recorder = &session->GetScene().AddSystem<SessionRecorder>(
            platform, std::move(recordingOut), "the recording " + options.RecordPath,
            std::move(start));
        std::cout << "novels: recording the session to " << options.RecordPath << std::endl;
    }
    if (coverage && session->GetTranscript()) coverage->Watch(*session->GetTranscript());
    const auto wallStart = std::chrono::steady_clock::now();
    int status = session->Run();
    if (recorder) recorder->Finish();
    if (coverage) {
        CoverageReport::RunEnd end;
        if (player && player->ReachedEnd()) end.Ending = "end";
        if (player && player->Stuck()) {
            end.Ending = "stuck";
            end.Stuck = player->Problem();
        }
        end.Frames = session->GetPlatform().FramesRun();
        end.GameSeconds = session->GetScene().GetTime().UnscaledTimeExact();
        end.WallSeconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
        coverage->SetEnd(std::move(end));
        coverage->Unwatch();
    }
    // A story that stopped moving fails the run, whoever asked for it.
    if (player && player->Stuck() && status == 0) status = 1;

    if (scripted && scripted->Waiting())
        std::cerr << "novels: the run ended while the input script waited at line "
                  << scripted->Waiting()->Line << ": " << scripted->Waiting()->Text << "\n";
    if (watch || player) {
        // A folder of the run's own that the run left empty is not left behind.
        std::error_code error;
        if (!runFolder.empty() && std::filesystem::is_empty(runFolder, error) && !error)
            std::filesystem::remove(runFolder, error);
    }
    if (watch) {
        if (!watch->Problem().empty()) std::cerr << "novels: " << watch->Problem() << "\n";
        std::cout << "novels: "
                  << (watch->ReachedEnd() ? "watched the timeline to its end" : "stopped") << "; "
                  << WhereTheRunWrites(options, runFolder) << std::endl;
    }
    if (player) {
        if (!player->Problem().empty()) std::cerr << "novels: " << player->Problem() << "\n";
        std::cout << "novels: " << (player->ReachedEnd() ? "played to the end" : "stopped") << "; "
                  << WhereTheRunWrites(options, runFolder) << std::endl;
    }
    if (replay)
        std::cout << "novels: replayed " << session->GetPlatform().FramesRun() << " frames of "
                  << options.ReplayPath << "; transcript and save in " << runFolder.string()
                  << std::endl;
    // Output that could not be written fails the run; each failure was told when it happened.
    bool lostOutput = shotFailed || (recorder && recorder->WriteFailed()) ||
                      (session->GetTranscript() && session->GetTranscript()->WriteFailed());
    // A strict run also hears what the session says as it closes, and so does the report.
    session.reset();
    bool storyFails = false;
    if (coverage) {
        storyFails = coverage->Failing();
        {
            std::cout << coverage->Summary();
            std::ofstream out(options.ReportPath, std::ios::binary | std::ios::trunc);
            out << coverage->Json();
            out.flush();
            if (!out) {
                std::cerr << "novels: cannot write the report " << options.ReportPath << " ("
                          << std::strerror(errno) << ")\n";
                lostOutput = true;
            } else {
                std::cout << "novels: report in " << options.ReportPath << std::endl;
            }
        }
    }
    if (strict && strict->Total() > 0) {
        strict->Report(std::cerr);
        return status == 0 ? 1 : status;
    }
    if (storyFails && status == 0) return 1;
    return lostOutput ? 1 : status;
}
