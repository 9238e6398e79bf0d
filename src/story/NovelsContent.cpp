/*
 * Supports the records for what a content node shows or plays: it turns close flags into portrait
 * positions, offers configuration keys to the authoring tool and duplicates an event in place.
 * Duplicating walks chapters, sections and nodes until one node accepts the copy.
 */
#include "story/NovelsContent.h"

#include "engine/data/Assets.h"
#include "game/GlobalConfig.h"
#include "story/NovelsConfig.h"
#include "story/NovelsNodeData.h"

STAGE_REGISTER(Novels::BlackScreenContent);
STAGE_REGISTER(Novels::DialogueContent);
STAGE_REGISTER(Novels::EventContent);
STAGE_REGISTER(Novels::SEAudioContent);
STAGE_REGISTER(Novels::PopupContent);

namespace Novels {

std::vector<CharaShowData::EPosType> ClosedPositions(EClose close) {
    using EPosType = CharaShowData::EPosType;
    const std::pair<EClose, EPosType> bits[] = {
        {EClose::Left, EPosType::Left},
        {EClose::Right, EPosType::Right},
        {EClose::Center, EPosType::Center},
    };
    std::vector<EPosType> positions;
    // Close = 10 (Left 2 + Center 8) gives Left, then Center: 10 & 4 is 0, so Right is left out.
    // None gives an empty list.
    for (const auto& [bit, position] : bits)
        if (int(close) & int(bit)) positions.push_back(position);
    return positions;
}

void DialogueContent::FreshItem() {
    _dropItemList = DropItemList(&GlobalConfig::CharaMapKeys);
}

EventContent::EventContent() : _dropItemList(&GlobalConfig::EventMapKeys) {}

void EventContent::FreshItem() {
    _dropItemList = DropItemList(&GlobalConfig::EventMapKeys);
}

std::string EventContent::AddNewContent() {
    // Holding the shared pointer keeps the chapter list alive for the whole search, even if the
    // configuration is replaced.
    std::shared_ptr<NovelsConfig> config = NovelsConfig::Shared();
    if (!config) return {};
    for (const NovelsConfig::NovelsChapterData& chapter : config->Chapters) {
        for (const std::string& path : chapter.SectionNodes) {
            // The cached asset itself: this record lives in it, and the tool writes it back.
            std::shared_ptr<NovelsSectionData> section =
                stage::Assets::Load<NovelsSectionData>(path);
            if (!section) continue;
            for (const std::shared_ptr<INovelsNode>& node : section->EventNodes) {
                auto* content = dynamic_cast<NovelsNodeData*>(node.get());
                // The node looks for this record by address, so an equal record elsewhere does not
                // match. A clone is made for each content node tried and dropped where the node
                // refuses it. Returning at once limits the change to one section.
                if (content && content->AddNewContent(this, stage::Clone(*this))) return path;
            }
        }
    }
    return {};
}

}  // namespace Novels
