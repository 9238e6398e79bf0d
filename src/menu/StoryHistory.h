#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "engine/core/Scene.h"

// The lines the player has been shown, oldest first: dialogue with the name its plate showed,
// and black-screen text. At most Capacity are kept; a new line beyond them pushes out the
// oldest. A line is recorded when its whole text is on screen (where the transcript's `line`
// event is written), so a line cut short by a skip is there too, as the player saw it.
//
// It is a system of the scene, added when the first line is recorded, so a test's world keeps
// its own. Reading it changes nothing in the story; the history panel only reads it.
class StoryHistory : public stage::System {
public:
    static constexpr size_t Capacity = 200;

    enum class Kind { Dialog, Black };
    struct Entry {
        Kind Type = Kind::Dialog;
        // The name on the plate; empty for black-screen text and for narration.
        std::string Speaker;
        std::string Text;
    };

    explicit StoryHistory(stage::Scene&) {}

    // The scene's history, added when it has none.
    static StoryHistory& Of(stage::Scene& scene);
    // Records a line shown in Scene::Current(); nothing without a scene or for an empty text.
    static void Record(Kind kind, std::string_view text, std::string_view speaker);

    void Add(Kind kind, std::string_view text, std::string_view speaker);
    // Forgets every line: a new story has begun.
    void Clear();

    const std::deque<Entry>& Entries() const { return _entries; }
    // Moves with every Add and Clear, so that a reader knows whether what it shows is current.
    uint64_t Version() const { return _version; }

    void OnPhase(stage::FramePhase) override {}

private:
    std::deque<Entry> _entries;
    uint64_t _version = 0;
};
