/*
 * Writes one menu event, its state first, to the current scene's transcript if there is one.
 */
#include "menu/MenuEvents.h"

#include "engine/core/Scene.h"
#include "game/Transcript.h"

void ReportMenuEvent(std::string_view event, std::string_view state, std::string_view extraKey,
                     std::string_view extraValue) {
    stage::Scene* scene = stage::Scene::Current();
    Transcript* transcript = scene ? Transcript::Of(*scene) : nullptr;
    if (!transcript) return;
    const Transcript::WriteField fields[] = {{"state", state}, {extraKey, extraValue}};
    // An empty key drops the second field; an empty value does not.
    transcript->Write(event, std::span(fields, extraKey.empty() ? 1 : 2));
}
