/*
 * Plays a content node by handing it to an installed player function, and lets authoring insert a
 * content beside an existing one.
 */
#include "story/NovelsNodeData.h"

#include <algorithm>

#include "foundation/RequireInstance.h"

STAGE_REGISTER(Novels::NovelsNodeData);

namespace Novels {

stage::Routine NovelsNodeData::Run() const {
    if (!_player) {
        MissingInstance::Report("content playback (the novels_story_playback library)",
                                "NovelsNodeData");
        co_return;
    }
    co_await _player(*this);
}

// Entries are compared by address, not by value. With [A, B] and content B, the list becomes [A,
// new, B].
bool NovelsNodeData::AddNewContent(const IContent* content, std::shared_ptr<IContent> newContent) {
    auto found = std::find_if(Contents.begin(), Contents.end(),
                              [content](const auto& entry) { return entry.get() == content; });
    if (found == Contents.end()) return false;
    Contents.insert(found, std::move(newContent));
    return true;
}

}  // namespace Novels
