#include "timeline/StoryScenePrefab.h"

#include <vector>

#include "story/NovelsManager.h"

STAGE_REGISTER(StoryScenePrefab);

void StoryScenePrefab::Awake() {
    _instance = this;
    // The whole template exists by now; a player that started on awake is bound anew.
    BindRunner(Object());
}

void StoryScenePrefab::BindRunner(stage::SceneObject& root) {
    NovelsManager* runner = NovelsManager::Instance();
    if (!runner) return;
    std::vector<stage::TimelinePlayer*> players;
    root.GetAllInChildren<stage::TimelinePlayer>(players, /*includeInactive=*/true);
    for (stage::TimelinePlayer* player : players)
        for (const auto& [track, name] : player->SceneBindings) {
            if (name != RunnerObjectName) continue;
            // An authored binding of the track comes first, as the player has it.
            auto bound = player->Bindings.find(track);
            if (bound != player->Bindings.end() && bound->second &&
                !bound->second->Get<NovelsManager>())
                continue;
            player->SetBinding(track, &runner->Object());
        }
}
