#include "story/NovelsNodeData.h"

#include <algorithm>

namespace Novels {

stage::Routine NovelsNodeData::Run() const {
    // FIXME: content playback (typing, portraits, the black screen, confirmation waits, events,
    // sounds and popups) arrives with the story panel; until then a content node ends at once.
    co_return;
}

bool NovelsNodeData::AddNewContent(const IContent* content, std::shared_ptr<IContent> newContent) {
    auto found = std::find_if(Contents.begin(), Contents.end(),
                              [content](const auto& entry) { return entry.get() == content; });
    if (found == Contents.end()) return false;
    Contents.insert(found, std::move(newContent));
    return true;
}

}  // namespace Novels
