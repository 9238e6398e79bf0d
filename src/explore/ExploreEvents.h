#pragma once

#include <string_view>

#include "explore/ISceneObject.h"

namespace stage {
class Scene;
}

// The transcript's events of exploration, which a test or an input script can wait for:
//     {"event":"room","room":"KitchenRoom"}             a room of SceneMap became current
//     {"event":"item","name":"Item_Letter"}             an item was acted on (its section starts)
//     {"event":"explore","state":"started"|"ended"}     exploration began or ended
// Each does nothing in a scene without a transcript.
namespace ExploreEvents {

void Room(stage::Scene& scene, ESceneType room);
void Item(stage::Scene& scene, std::string_view name);
void Explore(stage::Scene& scene, bool started);

}  // namespace ExploreEvents
