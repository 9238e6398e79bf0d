#include "story/NovelsNodeData.h"

#include <algorithm>

#include "story/ContentPlayback.h"
#include "story/NovelsManager.h"
#include "story_ui/UINovelsPanel.h"

STAGE_REGISTER(Novels::NovelsNodeData);

namespace Novels {

stage::Routine NovelsNodeData::Run() const {
    // Boot makes the runner and the panel; a node started before them waits for both.
    while (!NovelsManager::Instance() || !UINovelsPanel::Instance())
        co_await stage::NextFrame();

    ContentPlayback playback(NovelsManager::Instance()->CacheContent.value_or(std::string()));
    // By index, each entry held while it plays: the list may be edited meanwhile (authoring).
    for (size_t i = 0; i < Contents.size(); ++i) {
        std::shared_ptr<const IContent> content = Contents[i];
        co_await playback.Play(std::move(content));
    }
}

bool NovelsNodeData::AddNewContent(const IContent* content, std::shared_ptr<IContent> newContent) {
    auto found = std::find_if(Contents.begin(), Contents.end(),
                              [content](const auto& entry) { return entry.get() == content; });
    if (found == Contents.end()) return false;
    Contents.insert(found, std::move(newContent));
    return true;
}

}  // namespace Novels
