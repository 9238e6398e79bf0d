#pragma once

#include <map>
#include <string>
#include <string_view>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/data/Record.h"
#include "engine/timeline/TimelinePlayer.h"
#include "explore/PlaySpriteAnimation.h"

// The behaviour on the root of every story scene template ("EventScene/Scene_" + id): the
// characters of the scene by key, and the timeline player that plays the scene. The scene-loading
// command makes it the game's current scene and hands its player to the story runner.
class StoryScenePrefab : public stage::Behaviour {
    STAGE_BEHAVIOUR(StoryScenePrefab, stage::Behaviour)

public:
    // The story scene created last; none once any story scene is destroyed (the loading command
    // destroys the previous scene before it builds the next).
    static StoryScenePrefab* Instance() { return _instance.get(); }

    // The name by which a timeline player's SceneBindings names the story runner's object.
    static constexpr std::string_view RunnerObjectName = "NovelsManager";

    // Binds each track that a timeline player under `root` (root included) binds by scene
    // binding to RunnerObjectName to the current runner's object (NovelsManager::Instance()).
    // The first object of that name may be an old runner: entering the title from a story makes
    // a new runner while the old one still lives, and the new story's pause signals must reach
    // the new one. Without a runner the scene binding stays to be found by name.
    static void BindRunner(stage::SceneObject& root);

    // Character key to the sprite frame animation of that character in the scene:
    // {"Mira": {"$ref": "Stage/Mira", "type": "PlaySpriteAnimation"}}.
    std::map<std::string, stage::Ref<PlaySpriteAnimation>> CharaMap;
    // The scene's timeline player: {"$ref": "Timeline", "type": "TimelinePlayer"}.
    stage::Ref<stage::TimelinePlayer> Director;

    STAGE_RECORD(StoryScenePrefab) {
        STAGE_ABOUT("the root of a story scene template: its characters and its timeline player");
        STAGE_FIELD(CharaMap, "character key to that character's sprite animation in the scene");
        STAGE_FIELD(Director, "the scene's timeline player");
    }

protected:
    void Awake() override;
    void OnDestroy() override { _instance = nullptr; }

private:
    static inline stage::Ref<StoryScenePrefab> _instance;
};
