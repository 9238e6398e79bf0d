#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace stage {

class Scene;

struct DataError;

// A key per C++ type that works for incomplete types too (typeid does not), so that a record can
// hold an AssetRef<Sprite> with Sprite only forward-declared.
template <typename T>
const void* TypeKey() {
    static const char key = 0;
    return &key;
}

// The asset kind of a type ("sprite", "clip", "template", "controller", "timeline", "config"):
// either a member `static constexpr std::string_view AssetKind = "controller";` of the type, or
// a specialisation of this trait. A record class (STAGE_RECORD) is a "config" asset unless it
// says otherwise. Kinds of the engine's own asset types are given below so that a record can
// name them before the module that loads them is linked.
template <typename T>
struct AssetKindOf {
    static constexpr std::string_view Value = [] {
        if constexpr (requires { T::AssetKind; })
            return std::string_view(T::AssetKind);
        else if constexpr (requires { typename T::StageRecordSelf; })
            return std::string_view("config");
        else
            static_assert(
                requires { T::AssetKind; },
                "an asset type declares its kind: static constexpr std::string_view "
                "AssetKind = \"...\";");
    }();
};

class Sprite;     // engine/render
class AudioClip;  // engine/audio
template <>
struct AssetKindOf<Sprite> {
    static constexpr std::string_view Value = "sprite";
};
template <>
struct AssetKindOf<AudioClip> {
    static constexpr std::string_view Value = "clip";
};

// What a loader receives: the resource path that was asked for and the file found for it with
// one of the kind's extensions (the file exists when the loader is called).
struct AssetFile {
    std::string_view Path;
    std::filesystem::path File;
};

template <typename T>
using AssetLoader = std::function<std::shared_ptr<T>(const AssetFile& file)>;

// Where a kind's loader may run. Any: it reads its file and builds its asset from that alone,
// reporting mistakes only through ReportDataError (whose collector is per thread), so that
// Assets::LoadAhead may run it on a worker thread. Main: it touches what only the main thread
// may (the asset cache, a scene, a library that is not thread-safe).
enum class LoaderThread { Main, Any };

// One asset to load ahead: its kind ("sprite") and resource path.
struct AssetAhead {
    std::string Kind;
    std::string Path;
    bool operator==(const AssetAhead&) const = default;
};

// Loading of assets by resource path. Each engine module registers how to load its asset type;
// loads are cached per (type, path). A path that names nothing, or a file that does not load,
// gives null, and is cached as null: asking again does not log again. Everything is called on the
// main thread; only the loaders of items loaded ahead (LoadAhead) run on workers of their own.
//
// The kinds and their extensions are known even without a loader (sprite .png .svg, clip .ogg
// .wav, template/controller/timeline/config .json), so that lint can check a path of a kind whose
// module is not linked.
class Assets {
public:
    // Registers the loader of asset type T under `kind`, whose files carry one of `extensions`
    // (tried in order, with the dot: ".png"). The loader logs one error naming the path and
    // returns null when the file is bad. Registering T again replaces its loader.
    template <typename T>
    static void Register(std::string kind, std::vector<std::string> extensions, AssetLoader<T> load,
                         LoaderThread thread = LoaderThread::Main) {
        RegisterErased(
            TypeKey<T>(), std::move(kind), std::move(extensions),
            [load = std::move(load)](const AssetFile& file) -> std::shared_ptr<void> {
                return load(file);
            },
            thread);
    }

    // The asset at `path`, or null when the path is refused, names no file of T's kind, or the
    // file does not load. Never throws.
    template <typename T>
    static std::shared_ptr<T> Load(std::string_view path) {
        return std::static_pointer_cast<T>(LoadErased(TypeKey<T>(), path));
    }

    // Reports a path that names no file of T's kind (or is refused) as Load would, once and at
    // the place that named it, without reading a file that is there: what an object holding a
    // picture does when it becomes active, so that a run that draws nothing (headless) still
    // names the picture that is not there. The file is decoded where it is drawn, as before.
    template <typename T>
    static void CheckFound(std::string_view path) {
        CheckFoundErased(TypeKey<T>(), path);
    }

    template <typename T>
    static bool HasLoader() {
        return HasLoaderErased(TypeKey<T>());
    }

    // Forgets every cached load (tests, and a change of the resource root), and whatever is
    // being loaded ahead.
    static void ClearCache();

    // Drops the cached assets of `kinds` that nothing but the cache holds (pictures, sounds and
    // templates of a scene that is gone), over and over until none is left, since a dropped
    // template may have been the last holder of its pictures. A later Load reads the file again.
    // Failed loads stay remembered. Returns how many were dropped.
    static size_t ReleaseUnused(std::span<const std::string_view> kinds);
    // Does ReleaseUnused for pictures, sounds and templates at the start of `scene`'s next frame,
    // once the objects destroyed in this one are freed: what a game calls when it leaves a
    // scene, so that memory does not grow with the scenes played.
    static void ReleaseUnusedAfterFrame(Scene& scene);

    // What Reload did with a path.
    enum class ReloadResult {
        NotLoaded,  // nothing had loaded the path: the next Load reads the file
        Reloaded,   // every type that had loaded it now holds the file as it is
        Failed,     // the file does not load (now): the cache keeps what it held
    };
    // Reads `path` again for every asset type that has loaded it (a load that found nothing
    // included), and replaces what the cache holds only when each of them loads without a data
    // error: an author's broken save never takes the working version out of play. Whoever holds
    // the old asset keeps it; the next Load gets the new one. The errors of a failed reload are
    // added to `errors` instead of going to the log.
    static ReloadResult Reload(std::string_view path, std::vector<DataError>& errors);
    // The resource paths that the cache holds an asset of `kind` for (loaded, not null).
    static std::vector<std::string> CachedPaths(std::string_view kind);
    // Every asset of type T the cache holds (loaded, not null) with its path, loading nothing:
    // what a message looks through to say which file holds a record it was given.
    template <typename T>
    static std::vector<std::pair<std::string, std::shared_ptr<T>>> CachedOf() {
        std::vector<std::pair<std::string, std::shared_ptr<T>>> out;
        for (auto& [path, asset] : CachedOfErased(TypeKey<T>()))
            out.emplace_back(std::move(path), std::static_pointer_cast<T>(std::move(asset)));
        return out;
    }

    // Where content first named `path` as an asset of `kind` (the file as the author opens it
    // and the JSON pointer of the field), kept as records are read, so that a path that names no
    // file is reported, when it is loaded, at the place that asked for it. The first place is
    // kept; ClearCache forgets them all.
    static bool KnowsWhereNamed(std::string_view kind, std::string_view path);
    static void NoteNamedAt(std::string_view kind, std::string_view path, std::string file,
                            std::string pointer);

    // Starts loading `items` on `workers` threads (at least one), in order, so that they are
    // ready when the program asks for them: a boot reads and decodes its pictures and music
    // while the display and the audio device start. Items of a kind whose loader runs on the
    // main thread only, that name no file, or that the cache already holds are left out. A Load
    // of an item waits for it (or, when no worker has taken it yet, loads it itself) and caches
    // it as usual; the data errors of a load on a worker are reported by that Load, so they
    // reach the log, or the collector in force, as they would without loading ahead. Loading
    // ahead again first ends the last one (EndLoadAhead).
    static void LoadAhead(std::span<const AssetAhead> items, int workers);
    // Stops the workers once the items they are on are loaded, and drops whatever nobody asked
    // for. Does nothing when nothing is being loaded ahead.
    static void EndLoadAhead();

    // From StartRecording on, every load of a kind whose loader runs on any thread is noted
    // (first loads only, in order) until StopRecording, which returns them: what a boot loaded,
    // for the next boot to load ahead.
    static void StartRecording();
    static std::vector<AssetAhead> StopRecording();

    // Adds a kind, or more extensions to a known kind, without a loader.
    static void DeclareKind(std::string kind, std::vector<std::string> extensions);
    // Every kind known, with or without a loader.
    static std::vector<std::string> Kinds();
    // The extensions of a kind, empty for an unknown kind.
    static std::vector<std::string> Extensions(std::string_view kind);
    // The file that `path` names as an asset of `kind`, or none. Refused paths, and files
    // reached through a link that leaves the resource root, find nothing.
    static std::optional<std::filesystem::path> Find(std::string_view kind, std::string_view path);

    // Loads the asset at `path` with the loader registered for `kind`, bypassing the cache, and
    // drops it at once: whether the file really loads (lint decodes every image and sound this
    // way, holding none of them). The loader's errors go where data errors go.
    enum class LoadCheck { Loads, Fails, NoLoader };
    static LoadCheck CheckLoads(std::string_view kind, std::string_view path);

private:
    using ErasedLoader = std::function<std::shared_ptr<void>(const AssetFile&)>;
    static void RegisterErased(const void* type, std::string kind,
                               std::vector<std::string> extensions, ErasedLoader load,
                               LoaderThread thread);
    static std::shared_ptr<void> LoadErased(const void* type, std::string_view path);
    static void CheckFoundErased(const void* type, std::string_view path);
    static bool HasLoaderErased(const void* type);
    static std::vector<std::pair<std::string, std::shared_ptr<void>>> CachedOfErased(
        const void* type);
};

// A field that holds an asset, written in content as its resource path ("UI/Button_Start"). It
// resolves through Assets::Load<T> on first use, so records can hold assets of kinds whose module
// registers its loader later (or never, in a tool). Copies share the resolved asset.
template <typename T>
class AssetRef {
public:
    AssetRef() = default;
    explicit AssetRef(std::string path) : _path(std::move(path)) {}
    // An asset made in code; it has no path.
    AssetRef(std::shared_ptr<T> asset) : _asset(std::move(asset)), _resolved(true) {}

    static constexpr std::string_view Kind() { return AssetKindOf<T>::Value; }

    const std::string& Path() const { return _path; }
    // No path and no asset: the field was left empty.
    bool Empty() const { return _path.empty() && !_asset; }

    const std::shared_ptr<T>& Shared() const {
        if (!_resolved) {
            _resolved = true;
            if (!_path.empty()) _asset = Assets::Load<T>(_path);
        }
        return _asset;
    }
    // Assets::CheckFound for the path, unless it is resolved already.
    void CheckFound() const {
        if (!_resolved && !_path.empty()) Assets::CheckFound<T>(_path);
    }
    T* get() const { return Shared().get(); }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }

    void Reset() { *this = AssetRef(); }

    friend bool operator==(const AssetRef& a, const AssetRef& b) {
        if (a._path != b._path) return false;
        return !a._path.empty() || a._asset == b._asset;
    }

private:
    std::string _path;
    mutable std::shared_ptr<T> _asset;
    mutable bool _resolved = false;
};

}  // namespace stage
