#include "debug/TimeLineDebug.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/data/ResourcePath.h"
#include "engine/data/Template.h"
#include "game/GameManager.h"
#include "timeline/StoryScenePrefab.h"

STAGE_REGISTER(TimeLineDebug);

TimeLineDebug* TimeLineDebug::Open(stage::Scene& scene, std::string_view path, std::string& error) {
    std::shared_ptr<stage::Template> scenePrefab = stage::Template::Load(path);
    if (!scenePrefab) {
        error = stage::Str("\"", path, "\" loads no scene template under ",
                           stage::ResourcePath::Root().string());
        return nullptr;
    }
    // Built under an inactive holder, so that no behaviour of the scene is created before the
    // helper on its root; moving the tree out then creates them all, the root's first.
    stage::SceneObject& holder = scene.CreateObject("TimeLineDebug (opening)");
    holder.SetActive(false);
    stage::SceneObject* root = scenePrefab->Instantiate(scene, &holder);
    if (!root) {
        scene.Destroy(holder);
        error = stage::Str("\"", path, "\" builds no scene");
        return nullptr;
    }
    TimeLineDebug& helper = root->AddBehaviour<TimeLineDebug>();
    root->GetTransform().SetParent(nullptr);
    scene.Destroy(holder);
    return &helper;
}

void TimeLineDebug::Awake() {
    // The Part's steps, through the boot's own functions, in the boot's order: the UI root
    // before the panel goes under its anchor.
    GameManager::CreateUIRoot();
    GameManager::CreateAudioManager();
    stage::SceneObject* panel = GameManager::CreateNovelsPanel();
    GameManager::CreateNovelsManager(GetScene());
    if (panel) panel->SetActive(true);
    // The scene's own player, as the story would play it; else the first one in its tree.
    StoryScenePrefab* storyScene = Object().Get<StoryScenePrefab>();
    _player = storyScene && storyScene->Director
                  ? storyScene->Director.get()
                  : Object().GetInChildren<stage::TimelinePlayer>(true);
}

void TimeLineDebug::Start() {
    stage::TimelinePlayer* player = _player.get();
    if (!player) {
        stage::Log::Warning(stage::Str("TimeLineDebug: the scene '", Object().Name(),
                                       "' has no timeline player: there is nothing to play"));
        return;
    }
    // A player that does not play on awake is started, so that the author sees it play.
    if (player->State() == stage::TimelineState::Stopped) player->Play();
}
