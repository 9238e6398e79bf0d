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

    stage::Routine Run() const override;

    // Authoring: inserts `newContent` directly before `content` (an empty entry when it is none).
    // Returns false, inserting nothing, when `content` is not in the list.
    bool AddNewContent(const IContent* content, std::shared_ptr<IContent> newContent);

    STAGE_RECORD(NovelsNodeData, INovelsNode) { STAGE_FIELD(Contents); }
};

}  // namespace Novels
