#include "authoring/SectionUses.h"

#include <deque>
#include <vector>

#include "engine/data/Assets.h"
#include "engine/data/DataError.h"
#include "engine/data/ResourcePath.h"

namespace {

// Where LoadScene finds a story scene by its id (story/SceneCommands.cpp).
constexpr std::string_view kScenePrefix = "EventScene/Scene_";
// Longer strings are lines of the story, not paths.
constexpr size_t kLongestPath = 200;

void CollectStrings(const stage::Json& value, std::vector<std::string>& into) {
    if (value.is_string()) {
        into.push_back(value.get<std::string>());
    } else if (value.is_structured()) {
        for (const stage::Json& item : value)
            CollectStrings(item, into);
    }
}

// The file a string names under the resource root, of any kind, or none.
std::optional<std::filesystem::path> FileNamed(std::string_view path) {
    if (path.empty() || path.size() > kLongestPath || !stage::ResourcePath::Problem(path).empty())
        return std::nullopt;
    for (const std::string& kind : stage::Assets::Kinds())
        if (auto file = stage::Assets::Find(kind, path)) return file;
    return std::nullopt;
}

// The global configuration's table `table` as key -> entry: a map's own keys, or a list's
// entries by their "Key".
std::map<std::string, const stage::Json*> Table(const stage::Json* global, std::string_view table) {
    std::map<std::string, const stage::Json*> entries;
    if (!global || !global->is_object()) return entries;
    auto found = global->find(table);
    if (found == global->end()) return entries;
    if (found->is_object()) {
        for (auto item = found->begin(); item != found->end(); ++item)
            entries[item.key()] = &item.value();
    } else if (found->is_array()) {
        for (const stage::Json& item : *found)
            if (item.is_object() && item.contains("Key") && item["Key"].is_string())
                entries[item["Key"].get<std::string>()] = &item;
    }
    return entries;
}

const std::string_view kTables[] = {"NovelsCharas", "CharaMap", "EventMap"};

}  // namespace

SectionUses SectionUses::Of(std::string_view path, const stage::Json* global) {
    SectionUses uses;
    std::deque<std::string> files{std::string(path)};
    std::vector<std::string> strings;
    uses.Paths.insert(std::string(path));

    // Every string is looked at once; a path that names a JSON file is followed into it.
    auto consider = [&](const std::string& text) {
        if (!uses.Names.insert(text).second) return;
        for (std::string candidate : {text, std::string(kScenePrefix) + text}) {
            std::optional<std::filesystem::path> file = FileNamed(candidate);
            if (!file || !uses.Paths.insert(candidate).second) continue;
            if (file->extension() == ".json") files.push_back(candidate);
        }
    };
    auto follow = [&]() {
        while (!files.empty()) {
            std::string next = std::move(files.front());
            files.pop_front();
            std::optional<std::filesystem::path> file = stage::Assets::Find("config", next);
            if (!file) continue;
            std::vector<stage::DataError> ignored;  // a broken file is reported by its reload
            std::optional<stage::Json> document = stage::ReadJsonFile(file->string(), ignored);
            if (!document) continue;
            strings.clear();
            CollectStrings(*document, strings);
            for (const std::string& text : strings)
                consider(text);
        }
    };
    follow();

    // The global configuration's entries that the names reach: a placement names its
    // character; whatever an entry names (a portrait, a sound) is used too.
    if (!global) return uses;
    const auto placements = Table(global, "CharaMap");
    const auto charas = Table(global, "NovelsCharas");
    const auto events = Table(global, "EventMap");
    for (bool grew = true; grew;) {
        grew = false;
        std::vector<const stage::Json*> reached;
        for (const auto& [key, entry] : placements)
            if (uses.Names.contains(key) && uses.Placements.insert(key).second) {
                reached.push_back(entry);
                if (entry->contains("CharaKey") && (*entry)["CharaKey"].is_string())
                    uses.Names.insert((*entry)["CharaKey"].get<std::string>());
            }
        for (const auto& [key, entry] : charas)
            if (uses.Names.contains(key) && uses.Charas.insert(key).second)
                reached.push_back(entry);
        for (const auto& [key, entry] : events)
            if (uses.Names.contains(key) && uses.Events.insert(key).second)
                reached.push_back(entry);
        for (const stage::Json* entry : reached) {
            strings.clear();
            CollectStrings(*entry, strings);
            for (const std::string& text : strings)
                consider(text);
            grew = true;
        }
        follow();
    }
    // The settings outside the tables (the typing sound) serve every section.
    for (auto item = global->begin(); item != global->end(); ++item) {
        if (std::find(std::begin(kTables), std::end(kTables), item.key()) != std::end(kTables))
            continue;
        strings.clear();
        CollectStrings(item.value(), strings);
        for (const std::string& text : strings)
            consider(text);
    }
    follow();
    return uses;
}

bool SectionUses::Affected(const stage::Json& before, const stage::Json& after) const {
    // A setting outside the tables, changed, added or removed.
    auto outsideTables = [](const stage::Json& document) {
        stage::Json rest = stage::Json::object();
        if (!document.is_object()) return rest;
        for (auto item = document.begin(); item != document.end(); ++item)
            if (std::find(std::begin(kTables), std::end(kTables), item.key()) == std::end(kTables))
                rest[item.key()] = item.value();
        return rest;
    };
    if (outsideTables(before) != outsideTables(after)) return true;

    // An entry of a table that the section names (a placement's character is named through
    // the placement), changed, added or removed: an author may add the placement a line lacked.
    for (const std::string_view table : kTables) {
        const auto old = Table(&before, table);
        const auto now = Table(&after, table);
        for (const auto& [key, entry] : old) {
            auto other = now.find(key);
            if (Names.contains(key) && (other == now.end() || *other->second != *entry))
                return true;
        }
        for (const auto& [key, entry] : now)
            if (Names.contains(key) && !old.contains(key)) return true;
    }
    return false;
}
