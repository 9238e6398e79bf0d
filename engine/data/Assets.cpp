#include "engine/data/Assets.h"

#include <algorithm>
#include <map>

#include "engine/core/Log.h"
#include "engine/data/DataError.h"
#include "engine/data/ResourcePath.h"

namespace stage {

namespace {

struct AssetRegistry {
    struct Loader {
        std::string Kind;
        std::function<std::shared_ptr<void>(const AssetFile&)> Load;
    };
    std::map<std::string, std::vector<std::string>, std::less<>> Kinds{
        {"sprite", {".png", ".svg"}}, {"clip", {".ogg", ".wav"}}, {"template", {".json"}},
        {"controller", {".json"}},    {"timeline", {".json"}},    {"config", {".json"}},
    };
    std::map<const void*, Loader> Loaders;
    std::map<std::pair<const void*, std::string>, std::shared_ptr<void>, std::less<>> Cache;
};

// Never destroyed: cached assets may hold engine objects (a template's behaviours, a clip's
// buffer) whose own tables are gone by the time static destructors run at exit.
AssetRegistry& Get() {
    static AssetRegistry& registry = *new AssetRegistry;
    return registry;
}

void AddExtensions(std::vector<std::string>& into, const std::vector<std::string>& extensions) {
    for (const std::string& extension : extensions)
        if (std::find(into.begin(), into.end(), extension) == into.end()) into.push_back(extension);
}

std::string ListExtensions(const std::vector<std::string>& extensions) {
    std::string out;
    for (const std::string& extension : extensions)
        out += (out.empty() ? "" : ", ") + extension;
    return out;
}

}  // namespace

void Assets::RegisterErased(const void* type, std::string kind, std::vector<std::string> extensions,
                            ErasedLoader load) {
    STAGE_ASSERT(!kind.empty(), "Assets::Register was given an empty kind");
    STAGE_ASSERT(load, "Assets::Register of kind '", kind, "' was given no loader");
    AssetRegistry& registry = Get();
    AddExtensions(registry.Kinds[kind], extensions);
    registry.Loaders[type] = {std::move(kind), std::move(load)};
    std::erase_if(registry.Cache, [type](const auto& entry) { return entry.first.first == type; });
}

bool Assets::HasLoaderErased(const void* type) {
    return Get().Loaders.contains(type);
}

void Assets::ClearCache() {
    Get().Cache.clear();
}

void Assets::DeclareKind(std::string kind, std::vector<std::string> extensions) {
    AddExtensions(Get().Kinds[std::move(kind)], extensions);
}

std::vector<std::string> Assets::Extensions(std::string_view kind) {
    AssetRegistry& registry = Get();
    auto found = registry.Kinds.find(kind);
    return found == registry.Kinds.end() ? std::vector<std::string>{} : found->second;
}

std::optional<std::filesystem::path> Assets::Find(std::string_view kind, std::string_view path) {
    if (!ResourcePath::Problem(path).empty()) return std::nullopt;
    std::error_code error;
    for (const std::string& extension : Extensions(kind)) {
        std::filesystem::path file = ResourcePath::Root() / (std::string(path) + extension);
        if (std::filesystem::is_regular_file(file, error)) return file;
    }
    return std::nullopt;
}

std::shared_ptr<void> Assets::LoadErased(const void* type, std::string_view path) {
    AssetRegistry& registry = Get();
    auto loader = registry.Loaders.find(type);
    if (loader == registry.Loaders.end()) {
        // Not cached: the module that loads this type may register later.
        Log::Error(Str("Asset '", path, "' cannot load: no loader is registered for its type"));
        return nullptr;
    }
    std::pair<const void*, std::string> key{type, std::string(path)};
    if (auto cached = registry.Cache.find(key); cached != registry.Cache.end())
        return cached->second;

    // Copies: the loader may register or load more (a template loads the templates it nests).
    std::string kind = loader->second.Kind;
    auto load = loader->second.Load;
    std::shared_ptr<void> result;
    if (std::string problem = ResourcePath::Problem(path); !problem.empty()) {
        ReportDataError({std::string(path), "", Str("Resource refused: ", problem)});
    } else if (auto file = Find(kind, path)) {
        try {
            result = load(AssetFile{path, *file});
        } catch (const std::exception& e) {
            ReportDataError({file->generic_string(), "", Str("cannot load: ", e.what())});
        }
    } else if (!DataErrorCollector::Current()) {
        // Under a collector (lint) the field that names the path reports it, with its place.
        Log::Error(Str("No ", kind, " at resource path '", path, "' (looked for ",
                       ListExtensions(Extensions(kind)), " under ",
                       ResourcePath::Root().generic_string(), ")"));
    }
    registry.Cache[std::move(key)] = result;
    return result;
}

}  // namespace stage
