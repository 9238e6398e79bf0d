#include "story/ContentPlace.h"

#include <algorithm>
#include <set>
#include <vector>

#include "engine/data/Assets.h"
#include "engine/data/Config.h"
#include "engine/data/DataError.h"
#include "engine/data/Enum.h"
#include "story/NovelsContent.h"
#include "story/NovelsSectionData.h"

namespace Novels {

namespace {

// Walks a section until it meets one record, and keeps that record's pointer.
class RecordSearch : public stage::Walker {
public:
    explicit RecordSearch(const void* wanted) : _wanted(wanted) {}

    void OnRecord(const stage::ClassInfo&, const void* self) override {
        if (self == _wanted && !Found) Found = Pointer();
    }

    std::optional<std::string> Found;

private:
    const void* _wanted;
};

}  // namespace

std::string ContentPlace::Say(std::string_view field, std::string_view message) const {
    return stage::DataError{File, stage::Str(Pointer, "/", field), std::string(message)}.Text();
}

std::optional<ContentPlace> ContentPlace::Find(const IContent& content) {
    // The record as a walk meets it: its own class's object, not the interface's.
    const void* wanted = stage::Records::Dynamic(content).second;
    if (!wanted) return std::nullopt;
    const stage::ClassInfo& sectionType = stage::Records::Of<NovelsSectionData>();
    for (const auto& [path, section] : stage::Assets::CachedOf<NovelsSectionData>()) {
        RecordSearch search(wanted);
        sectionType.WalkFields(section.get(), search);
        if (!search.Found) continue;
        std::optional<std::filesystem::path> file = stage::Assets::Find("config", path);
        return ContentPlace{file ? file->generic_string() : path + ".json", *search.Found};
    }
    return std::nullopt;
}

bool FirstTimeSaid(std::string_view what, std::string_view file) {
    static std::set<std::pair<std::string, std::string>, std::less<>> said;
    return said.emplace(std::string(what), std::string(file)).second;
}

std::string_view ExpressionName(EExpressionType expression) {
    const stage::EnumEntry* entry =
        stage::EnumInfoOf<EExpressionType>().Find(static_cast<int64_t>(expression));
    return entry ? entry->Name : std::string_view("an expression of no name");
}

std::string ExpressionsOf(const GlobalConfig::NovelsCharaData& chara) {
    std::vector<EExpressionType> seen;
    std::string names;
    for (const auto& sprite : chara.Sprites) {
        if (std::find(seen.begin(), seen.end(), sprite.Express) != seen.end()) continue;
        seen.push_back(sprite.Express);
        if (!names.empty()) names += ", ";
        names += ExpressionName(sprite.Express);
    }
    return names;
}

}  // namespace Novels
