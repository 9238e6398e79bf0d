/*
 * Stores the exploration flag and, only when its value changes and a scene is current, announces
 * the change.
 */
#include "explore/CharaterData.h"

#include "engine/core/Scene.h"
#include "explore/ExploreEvents.h"

void CharaterData::SetIsExplore(bool isExplore) {
    const bool changed = isExplore != IsExplore;
    IsExplore = isExplore;
    if (!changed) return;
    if (stage::Scene* scene = stage::Scene::Current()) ExploreEvents::Explore(*scene, isExplore);
}
