#include "engine/data/Assets.h"

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/data/DataError.h"
#include "engine/data/ResourcePath.h"

namespace stage {

namespace {

struct AssetRegistry {
    struct Loader {
        std::string Kind;
        std::function<std::shared_ptr<void>(const AssetFile&)> Load;
        LoaderThread Thread = LoaderThread::Main;
    };
    std::map<std::string, std::vector<std::string>, std::less<>> Kinds{
        {"sprite", {".png", ".svg"}}, {"clip", {".ogg", ".wav"}}, {"template", {".json"}},
        {"controller", {".json"}},    {"timeline", {".json"}},    {"config", {".json"}},
    };
    std::map<const void*, Loader> Loaders;
    std::map<std::pair<const void*, std::string>, std::shared_ptr<void>, std::less<>> Cache;
    // Where content first named a path, by kind and path.
    struct Place {
        std::string File, Pointer;
    };
    std::map<std::string, std::map<std::string, Place, std::less<>>, std::less<>> NamedAt;
    // The paths Assets::CheckFound has looked up, by type: each is looked for on disk once, and
    // a check of one seen before allocates nothing (an animation sets its frames over and over).
    std::map<const void*, std::set<std::string, std::less<>>> Checked;

    // Assets::StartRecording.
    bool Recording = false;
    std::vector<AssetAhead> Recorded;
};

// The items of one LoadAhead and the workers loading them. The workers touch nothing but the
// jobs (under the lock) and their own job's loader; everything else stays on the main thread.
struct LoadingAhead {
    struct Job {
        const void* Type = nullptr;
        std::string Path;
        std::filesystem::path File;
        std::function<std::shared_ptr<void>(const AssetFile&)> Load;
        enum class State { Waiting, Loading, Loaded, Taken } Now = State::Waiting;
        std::shared_ptr<void> Result;
        std::vector<DataError> Errors;
    };

    std::mutex Lock;
    std::condition_variable Changed;
    std::vector<Job> Jobs;
    size_t Next = 0;  // the first job no worker has looked at
    bool Stopping = false;
    std::vector<std::thread> Workers;

    void Work() {
        std::unique_lock lock(Lock);
        while (!Stopping && Next < Jobs.size()) {
            Job& job = Jobs[Next++];
            if (job.Now != Job::State::Waiting) continue;  // the main thread took it
            job.Now = Job::State::Loading;
            lock.unlock();
            std::shared_ptr<void> result;
            DataErrorCollector collector;
            try {
                result = job.Load(AssetFile{job.Path, job.File});
            } catch (const std::exception& e) {
                collector.Add({job.File.generic_string(), "", Str("cannot load: ", e.what())});
            }
            lock.lock();
            job.Result = std::move(result);
            job.Errors = collector.Take();
            job.Now = Job::State::Loaded;
            Changed.notify_all();
        }
    }
};

LoadingAhead*& Ahead() {
    static LoadingAhead* ahead = nullptr;
    return ahead;
}

// What a job loading ahead gives for (type, path): nothing when there is no such job (then the
// caller loads it), else its result once loaded, with its data errors reported here. A job no
// worker has started is loaded here, as without loading ahead.
std::optional<std::shared_ptr<void>> TakeLoadedAhead(const void* type, std::string_view path) {
    LoadingAhead* ahead = Ahead();
    if (!ahead) return std::nullopt;
    using State = LoadingAhead::Job::State;
    std::unique_lock lock(ahead->Lock);
    auto job = std::find_if(ahead->Jobs.begin(), ahead->Jobs.end(), [&](const auto& job) {
        return job.Type == type && job.Path == path && job.Now != State::Taken;
    });
    if (job == ahead->Jobs.end()) return std::nullopt;
    if (job->Now == State::Waiting) {
        job->Now = State::Taken;
        return std::nullopt;
    }
    ahead->Changed.wait(lock, [&] { return job->Now == State::Loaded; });
    job->Now = State::Taken;
    std::shared_ptr<void> result = std::move(job->Result);
    std::vector<DataError> errors = std::move(job->Errors);
    lock.unlock();
    for (DataError& error : errors)
        ReportDataError(std::move(error));
    return result;
}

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

const AssetRegistry::Place* NamedPlace(const AssetRegistry& registry, std::string_view kind,
                                       std::string_view path) {
    auto paths = registry.NamedAt.find(kind);
    if (paths == registry.NamedAt.end()) return nullptr;
    auto place = paths->second.find(path);
    return place == paths->second.end() ? nullptr : &place->second;
}

std::string ListExtensions(const std::vector<std::string>& extensions) {
    std::string out;
    for (const std::string& extension : extensions)
        out += (out.empty() ? "" : ", ") + extension;
    return out;
}

}  // namespace

void Assets::RegisterErased(const void* type, std::string kind, std::vector<std::string> extensions,
                            ErasedLoader load, LoaderThread thread) {
    STAGE_ASSERT(!kind.empty(), "Assets::Register was given an empty kind");
    STAGE_ASSERT(load, "Assets::Register of kind '", kind, "' was given no loader");
    AssetRegistry& registry = Get();
    AddExtensions(registry.Kinds[kind], extensions);
    registry.Loaders[type] = {std::move(kind), std::move(load), thread};
    std::erase_if(registry.Cache, [type](const auto& entry) { return entry.first.first == type; });
}

bool Assets::HasLoaderErased(const void* type) {
    return Get().Loaders.contains(type);
}

size_t Assets::ReleaseUnused(std::span<const std::string_view> kinds) {
    AssetRegistry& registry = Get();
    auto released = [&](const auto& entry) {
        const auto& [key, asset] = entry;
        if (!asset || asset.use_count() != 1) return false;
        auto loader = registry.Loaders.find(key.first);
        return loader != registry.Loaders.end() &&
               std::find(kinds.begin(), kinds.end(), loader->second.Kind) != kinds.end();
    };
    size_t total = 0;
    // Asset destructors run after each pass, outside the cache's own walk.
    for (;;) {
        std::vector<std::shared_ptr<void>> dropped;
        for (auto entry = registry.Cache.begin(); entry != registry.Cache.end();) {
            if (released(*entry)) {
                dropped.push_back(std::move(entry->second));
                entry = registry.Cache.erase(entry);
            } else {
                ++entry;
            }
        }
        if (dropped.empty()) return total;
        total += dropped.size();
    }
}

namespace {

// Waits for the frame's destroyed objects to be freed (the end of its Reclaim phase), then lets
// the assets that only they held go, at the start of the next frame.
class UnusedAssetRelease : public System {
public:
    bool Requested = false;

    void OnPhase(FramePhase phase) override {
        if (phase == FramePhase::Reclaim && Requested) {
            Requested = false;
            _armed = true;
        } else if (phase == FramePhase::Input && _armed) {
            _armed = false;
            static constexpr std::string_view kinds[] = {"sprite", "clip", "template"};
            Assets::ReleaseUnused(kinds);
        }
    }

private:
    bool _armed = false;
};

}  // namespace

void Assets::ReleaseUnusedAfterFrame(Scene& scene) {
    UnusedAssetRelease* release = scene.GetSystem<UnusedAssetRelease>();
    if (!release) release = &scene.AddSystem<UnusedAssetRelease>();
    release->Requested = true;
}

void Assets::ClearCache() {
    // What is being loaded ahead was found under the old root, or is stale with the cache.
    EndLoadAhead();
    Get().Cache.clear();
    Get().NamedAt.clear();
    Get().Checked.clear();
}

bool Assets::KnowsWhereNamed(std::string_view kind, std::string_view path) {
    return NamedPlace(Get(), kind, path) != nullptr;
}

void Assets::NoteNamedAt(std::string_view kind, std::string_view path, std::string file,
                         std::string pointer) {
    auto& paths = Get().NamedAt[std::string(kind)];
    if (paths.find(path) == paths.end())
        paths.emplace(std::string(path), AssetRegistry::Place{std::move(file), std::move(pointer)});
}

std::vector<std::pair<std::string, std::shared_ptr<void>>> Assets::CachedOfErased(
    const void* type) {
    std::vector<std::pair<std::string, std::shared_ptr<void>>> out;
    for (const auto& [key, asset] : Get().Cache)
        if (key.first == type && asset) out.emplace_back(key.second, asset);
    return out;
}

void Assets::LoadAhead(std::span<const AssetAhead> items, int workers) {
    EndLoadAhead();
    AssetRegistry& registry = Get();
    auto ahead = std::make_unique<LoadingAhead>();
    for (const AssetAhead& item : items) {
        auto loader =
            std::find_if(registry.Loaders.begin(), registry.Loaders.end(), [&](const auto& entry) {
                return entry.second.Kind == item.Kind && entry.second.Thread == LoaderThread::Any;
            });
        if (loader == registry.Loaders.end()) continue;
        const void* type = loader->first;
        if (registry.Cache.contains(std::pair(type, item.Path))) continue;
        ResourceLookup found = ResourcePath::Locate(item.Path, Extensions(item.Kind));
        if (!found) continue;
        const bool twice =
            std::any_of(ahead->Jobs.begin(), ahead->Jobs.end(),
                        [&](const auto& job) { return job.Type == type && job.Path == item.Path; });
        if (twice) continue;
        LoadingAhead::Job& job = ahead->Jobs.emplace_back();
        job.Type = type;
        job.Path = item.Path;
        job.File = found.File;
        job.Load = loader->second.Load;
    }
    if (ahead->Jobs.empty()) return;
    const int count = std::clamp(workers, 1, int(ahead->Jobs.size()));
    try {
        for (int i = 0; i < count; ++i)
            ahead->Workers.emplace_back([state = ahead.get()] { state->Work(); });
    } catch (const std::system_error&) {
        // No thread to be had: what no worker takes, the loads do themselves.
    }
    Ahead() = ahead.release();
}

void Assets::EndLoadAhead() {
    std::unique_ptr<LoadingAhead> ahead(std::exchange(Ahead(), nullptr));
    if (!ahead) return;
    {
        std::lock_guard lock(ahead->Lock);
        ahead->Stopping = true;
    }
    for (std::thread& worker : ahead->Workers)
        worker.join();
    // The untaken results are dropped here, on the main thread, with the jobs.
}

void Assets::StartRecording() {
    AssetRegistry& registry = Get();
    registry.Recording = true;
    registry.Recorded.clear();
}

std::vector<AssetAhead> Assets::StopRecording() {
    AssetRegistry& registry = Get();
    registry.Recording = false;
    return std::exchange(registry.Recorded, {});
}

void Assets::DeclareKind(std::string kind, std::vector<std::string> extensions) {
    AddExtensions(Get().Kinds[std::move(kind)], extensions);
}

std::vector<std::string> Assets::Kinds() {
    std::vector<std::string> kinds;
    for (const auto& [kind, extensions] : Get().Kinds)
        kinds.push_back(kind);
    return kinds;
}

std::vector<std::string> Assets::Extensions(std::string_view kind) {
    AssetRegistry& registry = Get();
    auto found = registry.Kinds.find(kind);
    return found == registry.Kinds.end() ? std::vector<std::string>{} : found->second;
}

std::optional<std::filesystem::path> Assets::Find(std::string_view kind, std::string_view path) {
    ResourceLookup found = ResourcePath::Locate(path, Extensions(kind));
    if (!found) return std::nullopt;
    return found.File;
}

Assets::LoadCheck Assets::CheckLoads(std::string_view kind, std::string_view path) {
    AssetRegistry& registry = Get();
    auto loader = std::find_if(registry.Loaders.begin(), registry.Loaders.end(),
                               [kind](const auto& entry) { return entry.second.Kind == kind; });
    if (loader == registry.Loaders.end()) return LoadCheck::NoLoader;
    ResourceLookup found = ResourcePath::Locate(path, Extensions(kind));
    if (!found) return LoadCheck::Fails;
    auto load = loader->second.Load;
    try {
        return load(AssetFile{path, found.File}) ? LoadCheck::Loads : LoadCheck::Fails;
    } catch (const std::exception& e) {
        ReportDataError({found.File.generic_string(), "", Str("cannot load: ", e.what())});
        return LoadCheck::Fails;
    }
}

Assets::ReloadResult Assets::Reload(std::string_view path, std::vector<DataError>& errors) {
    AssetRegistry& registry = Get();
    // Every type that has loaded the path, each loaded afresh before any is replaced, so that
    // the cache never holds the new file for one type and the old for another.
    std::vector<std::pair<const void*, std::shared_ptr<void>>> fresh;
    bool failed = false;
    // The types are gathered first: a loader may load more (a template the templates it
    // nests) and so change the cache while it runs.
    for (const auto& [key, asset] : registry.Cache)
        if (key.second == path && registry.Loaders.contains(key.first))
            fresh.emplace_back(key.first, nullptr);
    if (fresh.empty()) return ReloadResult::NotLoaded;

    for (auto& [type, asset] : fresh) {
        const AssetRegistry::Loader loader = registry.Loaders.at(type);
        ResourceLookup found = ResourcePath::Locate(path, Extensions(loader.Kind));
        if (!found) {
            errors.push_back({std::string(path), "",
                              found.Problem.empty()
                                  ? Str("no ", loader.Kind, " file is there any more")
                                  : found.Problem});
            failed = true;
            continue;
        }
        DataErrorCollector collector;
        try {
            asset = loader.Load(AssetFile{path, found.File});
        } catch (const std::exception& e) {
            collector.Add({found.File.generic_string(), "", Str("cannot load: ", e.what())});
        }
        std::vector<DataError> reported = collector.Take();
        if (!asset && reported.empty())
            reported.push_back({found.File.generic_string(), "", "does not load"});
        if (!reported.empty()) failed = true;
        errors.insert(errors.end(), reported.begin(), reported.end());
    }
    if (failed) return ReloadResult::Failed;
    for (auto& [type, asset] : fresh)
        registry.Cache[{type, std::string(path)}] = std::move(asset);
    return ReloadResult::Reloaded;
}

std::vector<std::string> Assets::CachedPaths(std::string_view kind) {
    AssetRegistry& registry = Get();
    std::vector<std::string> paths;
    for (const auto& [key, asset] : registry.Cache) {
        auto loader = registry.Loaders.find(key.first);
        if (asset && loader != registry.Loaders.end() && loader->second.Kind == kind)
            paths.push_back(key.second);
    }
    return paths;
}

void Assets::CheckFoundErased(const void* type, std::string_view path) {
    AssetRegistry& registry = Get();
    auto loader = registry.Loaders.find(type);
    if (loader == registry.Loaders.end()) return;  // the module may register later
    std::set<std::string, std::less<>>& checked = registry.Checked[type];
    if (checked.find(path) != checked.end()) return;
    checked.emplace(path);
    // A load already made (or failed, and reported) says everything.
    if (registry.Cache.contains({type, std::string(path)})) return;
    if (ResourcePath::Locate(path, Extensions(loader->second.Kind))) return;
    // Nothing to decode: the load reports the path as a draw would, and remembers it as null.
    LoadErased(type, path);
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
    if (registry.Recording && loader->second.Thread == LoaderThread::Any)
        registry.Recorded.push_back({kind, std::string(path)});
    if (std::optional<std::shared_ptr<void>> ready = TakeLoadedAhead(type, path)) {
        registry.Cache[std::move(key)] = *ready;
        return *ready;
    }
    std::shared_ptr<void> result;
    ResourceLookup found = ResourcePath::Locate(path, Extensions(kind));
    if (!found.Problem.empty()) {
        ReportDataError({std::string(path), "", Str("Resource refused: ", found.Problem)});
    } else if (found) {
        try {
            result = load(AssetFile{path, found.File});
        } catch (const std::exception& e) {
            ReportDataError({found.File.generic_string(), "", Str("cannot load: ", e.what())});
        }
    } else if (!DataErrorCollector::Current()) {
        // Under a collector (lint) the field that names the path reports it, with its place.
        // At play the place is the one that first named the path, when content named it.
        std::string missing = Str(kind, " at resource path '", path, "' (looked for ",
                                  ListExtensions(Extensions(kind)), " under ",
                                  ResourcePath::Root().generic_string(), ")");
        if (const AssetRegistry::Place* place = NamedPlace(registry, kind, path))
            Log::Error(DataError{place->File, place->Pointer, "no " + missing}.Text());
        else
            Log::Error("No " + missing);
    }
    registry.Cache[std::move(key)] = result;
    return result;
}

}  // namespace stage
