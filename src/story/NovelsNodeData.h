#pragma once

#include <memory>
#include <vector>

#include "engine/data/Record.h"
#include "story/NovelsContent.h"
#include "story/NovelsSectionData.h"

namespace Novels {

// A content node: dialogue lines, black-screen texts, events, sounds and popups, played in list
// order.
class NovelsNodeData : public INovelsNode {
public:
    std::vector<std::shared_ptr<IContent>> Contents;

    // Plays the contents through the installed player (below); with none, reports it and passes.
    stage::Routine Run() const override;

    // Authoring: inserts `newContent` directly before `content` (an empty entry when it is none).
    // Returns false, inserting nothing, when `content` is not in the list.
    bool AddNewContent(const IContent* content, std::shared_ptr<IContent> newContent);

    // How a content node plays. Playing drives the story panel, the portraits, the popups and the
    // audio manager, which all sit above the story's records and its runner (they read the
    // runner's flags); so content playback is a library above them, and it installs its player
    // here as the program starts. The node outlives the routine, which runs inside its Run().
    using Player = stage::Routine (*)(const NovelsNodeData& node);
    static void SetPlayer(Player player) { _player = player; }

    STAGE_RECORD(NovelsNodeData, INovelsNode) {
        STAGE_ABOUT(
            "a node of contents (lines, black-screen texts, events, sounds, popups) played in "
            "order");
        STAGE_FIELD(Contents, "the contents, in play order");
    }

private:
    static inline Player _player = nullptr;
};

}  // namespace Novels
