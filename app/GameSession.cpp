#include "app/GameSession.h"

#include "authoring/ErrorFeed.h"
#include "authoring/UIErrorStrip.h"
#include "debug/DebugPanelToggle.h"
#include "debug/TimeLineDebug.h"
#include "engine/core/Log.h"
#include "engine/data/Template.h"
#include "foundation/UIRoot.h"
#include "game/GameManager.h"
#include "game/SaveManager.h"
#include "game/Transcript.h"
#include "story_ui/UINovelsPanel.h"

namespace {

stage::PlatformDef WithTheGameShapes(stage::PlatformDef def) {
    def.MinAspect = GameSession::kMinAspect;
    def.MaxAspect = GameSession::kMaxAspect;
    def.Portrait = GameSession::kPortrait;
    return def;
}

}  // namespace

GameSession::GameSession(GameSessionDef& def)
    : _platform(std::make_unique<stage::Platform>(WithTheGameShapes(std::move(def.Platform)))) {
    // The story panel's fast-forward runs frames back to back in a window.
    _platform->GetApp().SetFastForward([] {
        const UINovelsPanel* panel = UINovelsPanel::Instance();
        return panel && panel->IsFastForward();
    });
    // After the engine's systems, in every phase.
    if (def.KeepTranscript || def.TranscriptOut) {
        stage::Scene& scene = _platform->GetScene();
        _transcript = &scene.AddSystem<Transcript>(scene, std::move(def.TranscriptOut),
                                                   std::move(def.TranscriptName));
    }
    // The window reopens as the player leaves it.
    if (!_platform->Headless()) {
        stage::Scene& scene = _platform->GetScene();
        scene.AddSystem<WindowSettingsKeeper>(scene, def.StoredWindow);
    }
    // Before the start scene, so that the errors of the boot are shown too.
    stage::Scene& scene = _platform->GetScene();
    if (def.ShowErrors) scene.AddSystem<ErrorFeed>(scene);
    if (def.Watch) scene.AddSystem<ContentReload>(scene, def.Reload);
}

std::unique_ptr<GameSession> GameSession::Open(GameSessionDef def, std::string& error) {
    std::unique_ptr<GameSession> session(new GameSession(def));
    if (def.Debug) DebugPanelToggle::Create(session->GetScene());

    // One story scene on its own, in place of the game.
    if (!def.ScenePath.empty()) {
        TimeLineDebug* helper = TimeLineDebug::Open(session->GetScene(), def.ScenePath, error);
        if (!helper) return nullptr;
        session->_sceneHelper = helper;
        return session;
    }

    // The start scene: the game manager boots as it is built, and enters the title on the first
    // frame (or, with a start position, goes straight into the story).
    stage::Template::Instantiate(GameManager::StartScenePath, session->GetScene());
    GameManager* game = GameManager::Instance();
    if (!game) {
        error = stage::Str("\"", GameManager::StartScenePath, "\" holds no GameManager");
        return nullptr;
    }
    session->_game = game;
    // Last in the UI root's canvas: above the title, the story and the settings.
    if (def.ShowErrors) {
        UIRoot* root = UIRoot::Instance();
        stage::SceneObject* canvas = root ? root->Canvas.get() : nullptr;
        if (!stage::Template::Instantiate(UIErrorStrip::TemplatePath, session->GetScene(), canvas))
            stage::Log::Error(stage::Str("The error strip \"", UIErrorStrip::TemplatePath,
                                         "\" does not load: errors go to the log only"));
    }
    if (def.StartAt) game->SkipTitleTo(def.StartAt->first, def.StartAt->second);
    if (def.FastForward)
        if (UINovelsPanel* panel = UINovelsPanel::Instance()) panel->SetFastForward(true);
    return session;
}

GameSession::~GameSession() {
    // The scene goes first: its behaviours may still reach the save owner as they are destroyed.
    _platform.reset();
    SaveManager::DestroyInstance();
}

GameManager* GameSession::Game() const {
    return _game.get();
}

TimeLineDebug* GameSession::SceneHelper() const {
    return _sceneHelper.get();
}

int GameSession::Run() {
    const int status = _platform->Run();
    Transcript::Quit();
    return status;
}
