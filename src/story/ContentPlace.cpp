#include "story/ContentPlace.h"

#include <algorithm>
#include <set>
#include <vector>

#include "engine/data/Assets.h"
#include "engine/data/Config.h"
#include "engine/data/DataError.h"
#include "engine/data/Enum.h"
#include "engine/timeline/Timeline.h"
#include "story/NovelsContent.h"
#include "story/NovelsSectionData.h"

namespace Novels {

namespace {

// Walks a record until it meets one that is `wanted` (the same object) or, when `sameAs` is
// given, one of the same class that writes the same JSON; keeps that record's pointer.
class RecordSearch : public stage::Walker {
public:
    RecordSearch(const void* wanted, const stage::ClassInfo* type, const stage::Json* sameAs)
        : _wanted(wanted), _type(type), _sameAs(sameAs) {}

    void OnRecord(const stage::ClassInfo& type, const void* self) override {
        if (Found) return;
        if (self == _wanted || (_sameAs && &type == _type && type.WriteTyped(self) == *_sameAs))
            Found = Pointer();
    }

    std::optional<std::string> Found;

private:
    const void* _wanted;
    const stage::ClassInfo* _type;
    const stage::Json* _sameAs;
};

// The first of the cached assets of type T that holds the record, as the search finds it.
template <typename T>
std::optional<ContentPlace> FindIn(std::string_view kind, const void* wanted,
                                   const stage::ClassInfo* type, const stage::Json* sameAs) {
    const stage::ClassInfo& assetType = stage::Records::Of<T>();
    for (const auto& [path, asset] : stage::Assets::CachedOf<T>()) {
        RecordSearch search(wanted, type, sameAs);
        assetType.WalkFields(asset.get(), search);
        if (!search.Found) continue;
        std::optional<std::filesystem::path> file = stage::Assets::Find(kind, path);
        return ContentPlace{file ? file->generic_string() : path + ".json", *search.Found};
    }
    return std::nullopt;
}

}  // namespace

std::string ContentPlace::Say(std::string_view field, std::string_view message) const {
    return stage::DataError{File, stage::Str(Pointer, "/", field), std::string(message)}.Text();
}

std::optional<ContentPlace> ContentPlace::Find(const IContent& content) {
    // The record as a walk meets it: its own class's object, not the interface's.
    auto [type, self] = stage::Records::Dynamic(content);
    if (!type) return std::nullopt;
    if (auto place = FindIn<NovelsSectionData>("config", self, type, nullptr)) return place;
    // A timeline's dialogue clip plays a copy of its lines: the first line like it.
    const stage::Json written = type->WriteTyped(self);
    return FindIn<stage::Timeline>("timeline", self, type, &written);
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
