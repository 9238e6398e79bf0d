/*
 * Turns exploration happenings into transcript events: each function looks up the scene's
 * transcript, returns when there is none, and otherwise writes one event with a single text field.
 */
#include "explore/ExploreEvents.h"

#include "engine/core/Scene.h"
#include "game/Transcript.h"

namespace ExploreEvents {

void Room(stage::Scene& scene, ESceneType room) {
    Transcript* transcript = Transcript::Of(scene);
    if (!transcript) return;
    // A value with no enum entry is written as "?", so the event still goes out.
    const Transcript::WriteField fields[] = {{"room", RoomName(room)}};
    transcript->Write("room", fields);
}

void Item(stage::Scene& scene, std::string_view name) {
    Transcript* transcript = Transcript::Of(scene);
    if (!transcript) return;
    const Transcript::WriteField fields[] = {{"name", name}};
    transcript->Write("item", fields);
}

void Explore(stage::Scene& scene, bool started) {
    Transcript* transcript = Transcript::Of(scene);
    if (!transcript) return;
    const Transcript::WriteField fields[] = {{"state", started ? "started" : "ended"}};
    transcript->Write("explore", fields);
}

}  // namespace ExploreEvents
