/*
 * Keeps the shown lines in a bounded queue held as a scene system: Record reaches it through Of,
 * and Add appends the line and moves the version.
 */
#include "menu/StoryHistory.h"

StoryHistory& StoryHistory::Of(stage::Scene& scene) {
    if (StoryHistory* history = scene.GetSystem<StoryHistory>()) return *history;
    return scene.AddSystem<StoryHistory>(scene);
}

void StoryHistory::Record(Kind kind, std::string_view text, std::string_view speaker) {
    if (text.empty()) return;
    if (stage::Scene* scene = stage::Scene::Current()) Of(*scene).Add(kind, text, speaker);
}

void StoryHistory::Add(Kind kind, std::string_view text, std::string_view speaker) {
    // At 200 entries the oldest goes first, so the size never passes Capacity.
    if (_entries.size() == Capacity) _entries.pop_front();
    _entries.push_back({kind, std::string(speaker), std::string(text)});
    ++_version;
}

void StoryHistory::Clear() {
    _entries.clear();
    ++_version;
}
