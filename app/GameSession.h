#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>

#include "app/WindowSettings.h"
#include "authoring/ContentReload.h"
#include "engine/app/Platform.h"
#include "engine/core/Ref.h"

class GameManager;
class TimeLineDebug;
class Transcript;

struct GameSessionDef {
    // Its shapes are the game's own whatever is given (GameSession::kMinAspect, kMaxAspect).
    stage::PlatformDef Platform;
    // A transcript of the story's events is kept when asked for or when it is written:
    // observers hear every event (the input script's `after` lines, the autoplay, a test's
    // reader), and Out, when given, receives it as JSON lines.
    bool KeepTranscript = false;
    std::unique_ptr<std::ostream> TranscriptOut = {};
    // How a write failure names the transcript ("the transcript PATH").
    std::string TranscriptName = {};
    // The author's shortcut (--start CHAPTER SECTION): skip the title and start there.
    std::optional<std::pair<int32_t, int32_t>> StartAt = {};
    // Fast-forward from the start (--fast-forward): on as soon as the story plays, until it
    // stops where the player must act (the story panel's fast-forward).
    bool FastForward = false;
    // The developer's debug panel on F1 (--debug).
    bool Debug = false;
    // What the save database held under "Window" when the session opened; a windowed session
    // writes the window there whenever it changes (WindowSettingsKeeper).
    std::optional<WindowSettings> StoredWindow = {};
    // An author's look at one story scene (--scene PATH): the scene template opened on its own
    // with its timeline playing (TimeLineDebug) instead of the start scene; empty: the game.
    std::string ScenePath = {};
    // The author's tools (--watch, --debug): content reloaded as it changes on disk, with its
    // way of watching, and the errors logged during play shown on screen. A player has neither.
    bool Watch = false;
    ContentReloadDef Reload = {};
    bool ShowErrors = false;
};

// One session of the game as a player has it: the engine's systems (stage::Platform), the
// transcript, and the start scene, whose game manager boots while it is built and enters the
// title on the first frame. `novels` plays one (RunGame); the whole-game tests open one and play
// it with a reader of their own, so that they play what a player plays.
//
// The resource root and the save database are the process's (stage::ResourcePath::SetRoot,
// stage::SetStorePath) and are chosen before a session opens. A session ends with the save
// owner, so that the next one in the same process reads the store afresh.
class GameSession {
public:
    // The shapes the game is laid out for, from 4:3 to 21:9 (64:27, as 2560x1080): every
    // landscape screen in between shows the whole view; a narrower one that is still no taller
    // than wide shows it letterboxed, a wider one pillarboxed, never cropped.
    static constexpr float kMinAspect = 4.0f / 3.0f;
    static constexpr float kMaxAspect = 64.0f / 27.0f;
    // A phone held upright (a window taller than wide) shows the story's picture at 16:9 across
    // its width, its middle 40% of the way down, with the UI laid out for portrait over the whole
    // window (docs/GAME.md, "Window shapes").
    static constexpr stage::PortraitView kPortrait{.WorldAspect = 16.0f / 9.0f, .Center = 0.4f};

    // The booted session, or none with `error` saying why (the start scene does not hold a game
    // manager).
    static std::unique_ptr<GameSession> Open(GameSessionDef def, std::string& error);
    ~GameSession();
    GameSession(const GameSession&) = delete;
    GameSession& operator=(const GameSession&) = delete;

    stage::Platform& GetPlatform() { return *_platform; }
    stage::Scene& GetScene() { return _platform->GetScene(); }
    // None when no transcript is kept.
    Transcript* GetTranscript() const { return _transcript; }
    // The start scene's game manager; absent once the scene has destroyed it, and in a session
    // of one scene (ScenePath).
    GameManager* Game() const;
    // The helper of a session of one scene; none in a game.
    TimeLineDebug* SceneHelper() const;

    // Runs one frame.
    void Step() { _platform->Step(); }
    // Runs frames until the game quits or the frame limit; the transcript then records the end
    // of the run. Returns the process exit status.
    int Run();

private:
    explicit GameSession(GameSessionDef& def);

    std::unique_ptr<stage::Platform> _platform;
    Transcript* _transcript = nullptr;
    stage::Ref<GameManager> _game;
    stage::Ref<TimeLineDebug> _sceneHelper;
};
