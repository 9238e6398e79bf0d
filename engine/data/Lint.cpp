#include "engine/data/Lint.h"

#include <algorithm>
#include <filesystem>
#include <map>

#include "engine/data/Config.h"
#include "engine/data/ResourcePath.h"

namespace stage {

namespace {

struct Hooks {
    std::vector<std::pair<const void*, Lint::RecordCheck>> RecordChecks;
    std::vector<std::function<void(LintRun&)>> Checks;
    std::map<std::string, std::function<void(const Json&, ReadContext&)>, std::less<>> FileTypes;
    std::vector<std::pair<std::string, std::string>> EngineAssets;  // kind, path
};

Hooks& GetHooks() {
    static Hooks hooks;
    return hooks;
}

std::string JoinPaths(std::string_view path, const std::vector<std::string>& extensions) {
    std::string out;
    for (const std::string& extension : extensions)
        out += Str(out.empty() ? "" : ", ", path, extension);
    return out;
}

// Checks what a loaded file holds: assets and resource paths exist, and the registered record
// checks pass.
class LintWalker : public Walker {
public:
    LintWalker(LintRun& run, const LintFile& file) : _run(run), _file(file) {}

    void OnRecord(const ClassInfo& type, const void* self) override {
        for (const auto& [key, check] : GetHooks().RecordChecks) {
            if (!type.IsA(key)) continue;
            LintReport report(_run, _file, Pointer());
            check(type.CastTo(key, const_cast<void*>(self)), report);
        }
    }
    void OnAsset(std::string_view kind, const std::string& path) override { CheckPath(kind, path); }
    void OnString(const std::string& value) override {
        const FieldInfo* field = CurrentField();
        if (value.empty() || !field) return;
        if (const auto* marker = field->Attribute<ResourcePathMarker>()) {
            if (std::string problem = ResourcePath::Problem(value); !problem.empty()) {
                Error(Str("resource path refused: ", problem));
                return;
            }
            CheckPath(marker->Kind, value);
        }
    }

private:
    void CheckPath(std::string_view kind, const std::string& path) {
        std::vector<std::string> extensions = Assets::Extensions(kind);
        if (extensions.empty()) {
            Error(Str("\"", path, "\" is of the asset kind \"", kind,
                      "\", which has no known file extensions"));
            return;
        }
        ResourceLookup found = ResourcePath::Locate(path, extensions);
        switch (found.Outcome) {
            case ResourceLookup::Result::Found:
                _run.Use(kind, path, found.File);
                break;
            case ResourceLookup::Result::Missing:
                Error(Str("no ", kind, " \"", path, "\" (looked for ", JoinPaths(path, extensions),
                          ")"));
                break;
            case ResourceLookup::Result::Refused:
                Error(Str("resource path refused: ", found.Problem));
                break;
            case ResourceLookup::Result::LeavesRoot:
                // Reported once, at the link, by the walk over the root.
                break;
        }
    }
    void Error(std::string message) { _run.Error(_file, Pointer(), std::move(message)); }

    LintRun& _run;
    const LintFile& _file;
};

// Where a file really is, so that a file reached through a link inside the root counts once.
std::filesystem::path RealLocation(const std::filesystem::path& file) {
    std::error_code error;
    std::filesystem::path real = std::filesystem::canonical(file, error);
    return error ? file.lexically_normal() : real;
}

// The resource path of a file the walk over the root found, by its name there: a file that is a
// link inside the root is known by its own name, not by its target's.
std::string WalkedResourcePath(const std::filesystem::path& file) {
    std::filesystem::path relative = file.lexically_relative(ResourcePath::Root());
    if (relative.empty() || *relative.begin() == "..") return file.generic_string();
    return relative.replace_extension().generic_string();
}

// The extensions of the kinds whose files are not JSON (images, sounds, fonts), and their kind.
std::map<std::string, std::string> MediaExtensions() {
    std::map<std::string, std::string> media;
    for (const std::string& kind : Assets::Kinds()) {
        std::vector<std::string> extensions = Assets::Extensions(kind);
        if (std::find(extensions.begin(), extensions.end(), ".json") != extensions.end()) continue;
        for (const std::string& extension : extensions)
            media.emplace(extension, kind);
    }
    return media;
}

struct ContentTree {
    std::vector<std::filesystem::path> Json;   // content files to read
    std::vector<std::filesystem::path> Media;  // images, sounds and fonts
};

// Every file under the root. A link to a folder is not followed: a folder inside the root is
// linted where it really is, and one outside it is refused by the game. A link that leaves the
// root, to a file or a folder, is an error at the link.
ContentTree ContentFiles(std::vector<DataError>& errors) {
    ContentTree tree;
    const std::filesystem::path& root = ResourcePath::Root();
    std::error_code error;
    if (!std::filesystem::is_directory(root, error)) {
        errors.push_back({root.generic_string(), "", "the resource root is not a folder"});
        return tree;
    }
    std::map<std::string, std::string> media = MediaExtensions();
    using Iterator = std::filesystem::recursive_directory_iterator;
    for (Iterator it(root, error); !error && it != Iterator(); it.increment(error)) {
        const std::filesystem::path& file = it->path();
        if (it->is_symlink(error)) {
            if (auto real = ResourcePath::OutsideRoot(file)) {
                errors.push_back(
                    {file.generic_string(), "",
                     Str("a link that leads outside the resource root (to ", real->generic_string(),
                         "): the game refuses what it reaches")});
                continue;
            }
        }
        if (!it->is_regular_file(error)) continue;
        std::string name = file.filename().string();
        std::string extension = file.extension().string();
        if (extension == ".json") {
            if (!name.ends_with(".schema.json")) tree.Json.push_back(file);
        } else if (media.contains(extension)) {
            tree.Media.push_back(file);
        }
    }
    std::sort(tree.Json.begin(), tree.Json.end());
    std::sort(tree.Media.begin(), tree.Media.end());
    return tree;
}

LintFile ReadFile(const std::filesystem::path& path, std::vector<DataError>& errors) {
    LintFile file;
    file.File = path.generic_string();
    file.Path = WalkedResourcePath(path);
    std::optional<Json> document = ReadJsonFile(file.File, errors);
    if (!document) return file;

    ReadContext context(file.File, errors);
    auto type = document->is_object() ? document->find("$type") : document->end();
    if (!document->is_object() || type == document->end() || !type->is_string()) {
        // The config reader words what is missing.
        ConfigAssets::Read(*document, nullptr, context);
        return file;
    }
    file.TypeName = type->get<std::string>();
    if (file.TypeName == "Template") {
        file.Template = Template::Read(*document, file.Path, file.File, errors);
    } else if (auto custom = GetHooks().FileTypes.find(file.TypeName);
               custom != GetHooks().FileTypes.end()) {
        custom->second(*document, context);
    } else {
        ConfigDocument read = ConfigAssets::Read(*document, nullptr, context);
        file.Type = read.Type;
        file.Object = read.Object;
    }
    return file;
}

}  // namespace

void LintReport::Error(std::string message) {
    _run.Error(_file, _pointer, std::move(message));
}

void LintReport::Error(std::string_view field, std::string message) {
    _run.Error(_file, Str(_pointer, "/", EscapePointerToken(field)), std::move(message));
}

const LintFile* LintRun::Find(std::string_view resourcePath) const {
    for (const LintFile& file : _files)
        if (file.Path == resourcePath) return &file;
    return nullptr;
}

void LintRun::Error(const LintFile& file, std::string pointer, std::string message) {
    _errors.push_back({file.File, std::move(pointer), std::move(message)});
}

void LintRun::Warning(const LintFile& file, std::string pointer, std::string message) {
    _warnings.push_back({file.File, std::move(pointer), std::move(message)});
}

void LintRun::Use(std::string_view kind, std::string_view path, const std::filesystem::path& file) {
    _used.try_emplace(RealLocation(file), Used{std::string(kind), std::string(path), file});
}

void Lint::AddRecordCheckErased(const void* key, RecordCheck check) {
    GetHooks().RecordChecks.emplace_back(key, std::move(check));
}

void Lint::AddCheck(std::function<void(LintRun&)> check) {
    GetHooks().Checks.push_back(std::move(check));
}

void Lint::AddFileType(std::string typeName,
                       std::function<void(const Json& document, ReadContext& context)> read) {
    GetHooks().FileTypes[std::move(typeName)] = std::move(read);
}

void Lint::AddEngineAsset(std::string kind, std::string path) {
    auto& assets = GetHooks().EngineAssets;
    std::pair<std::string, std::string> asset{std::move(kind), std::move(path)};
    if (std::find(assets.begin(), assets.end(), asset) == assets.end())
        assets.push_back(std::move(asset));
}

LintResult Lint::Check() {
    Assets::ClearCache();
    LintRun run;
    {
        // Loads that other files trigger (nested templates) report here, not to the log.
        DataErrorCollector collector;
        std::vector<DataError> errors;
        ContentTree tree = ContentFiles(errors);
        for (const std::filesystem::path& path : tree.Json) {
            run._files.push_back(ReadFile(path, errors));
            for (DataError& error : collector.Take())
                errors.push_back(std::move(error));
        }
        run._errors = std::move(errors);

        for (const LintFile& file : run._files) {
            LintWalker walker(run, file);
            if (file.Template) file.Template->Walk(walker);
            if (file.Object) file.Type->WalkFields(file.Object.get(), walker);
        }
        for (const auto& check : GetHooks().Checks)
            check(run);
        for (DataError& error : collector.Take())
            run._errors.push_back(std::move(error));

        // What the engine loads by itself counts as used when it is there.
        for (const auto& [kind, path] : GetHooks().EngineAssets) {
            ResourceLookup found = ResourcePath::Locate(path, Assets::Extensions(kind));
            if (found) run.Use(kind, path, found.File);
        }

        // Media the content uses must decode: the game would find a broken file only when it
        // first shows or plays it. Each is decoded and dropped at once, so lint holds none. A
        // kind whose module this program does not link is not decoded (the game links every
        // module, so `novels lint` decodes everything).
        std::map<std::string, std::string> media = MediaExtensions();
        for (const auto& [real, used] : run._used) {
            if (!media.contains(used.File.extension().string())) continue;
            Assets::CheckLoads(used.Kind, used.Path);
            for (DataError& error : collector.Take())
                run._errors.push_back(std::move(error));
        }

        // Media nothing uses is dead weight in the game's files, or a name mistyped somewhere.
        std::vector<std::filesystem::path> warned;
        for (const std::filesystem::path& file : tree.Media) {
            std::filesystem::path real = RealLocation(file);
            if (run._used.contains(real)) continue;
            // A file seen again through a link inside the root is warned of once.
            if (std::find(warned.begin(), warned.end(), real) != warned.end()) continue;
            warned.push_back(real);
            LintFile unused;
            unused.File = file.generic_string();
            std::string path = WalkedResourcePath(file);
            std::string kind = media.at(file.extension().string());
            ResourceLookup wins = ResourcePath::Locate(path, Assets::Extensions(kind));
            if (wins && RealLocation(wins.File) != RealLocation(file) &&
                run._used.contains(RealLocation(wins.File)))
                run.Warning(unused, "",
                            Str("unused: \"", path, "\" loads ", wins.File.generic_string(),
                                ", which comes first"));
            else
                run.Warning(unused, "", Str("unused: no content file names \"", path, "\""));
        }
    }
    // The cache holds what this root gave; a game that runs next starts afresh.
    Assets::ClearCache();

    // A file nested by several others reports its own errors each time it is loaded.
    LintResult result;
    for (DataError& error : run._errors)
        if (std::find(result.Errors.begin(), result.Errors.end(), error) == result.Errors.end())
            result.Errors.push_back(std::move(error));
    result.Warnings = std::move(run._warnings);
    return result;
}

std::vector<DataError> Lint::Run() {
    return Check().Errors;
}

}  // namespace stage
