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
        if (!Assets::Find(kind, path))
            Error(
                Str("no ", kind, " \"", path, "\" (looked for ", JoinPaths(path, extensions), ")"));
    }
    void Error(std::string message) { _run.Error(_file, Pointer(), std::move(message)); }

    LintRun& _run;
    const LintFile& _file;
};

std::vector<std::filesystem::path> ContentFiles(std::vector<DataError>& errors) {
    std::vector<std::filesystem::path> files;
    const std::filesystem::path& root = ResourcePath::Root();
    std::error_code error;
    if (!std::filesystem::is_directory(root, error)) {
        errors.push_back({root.generic_string(), "", "the resource root is not a folder"});
        return files;
    }
    for (auto it = std::filesystem::recursive_directory_iterator(root, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        const std::filesystem::path& file = it->path();
        std::string name = file.filename().string();
        if (!it->is_regular_file(error) || file.extension() != ".json") continue;
        if (name.ends_with(".schema.json")) continue;
        files.push_back(file);
    }
    std::sort(files.begin(), files.end());
    return files;
}

LintFile ReadFile(const std::filesystem::path& path, std::vector<DataError>& errors) {
    LintFile file;
    file.File = path.generic_string();
    file.Path = ResourcePath::FromFile(path).value_or(file.File);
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

std::vector<DataError> Lint::Run() {
    Assets::ClearCache();
    LintRun run;
    {
        // Loads that other files trigger (nested templates) report here, not to the log.
        DataErrorCollector collector;
        std::vector<DataError> errors;
        for (const std::filesystem::path& path : ContentFiles(errors)) {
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
    }
    // The cache holds what this root gave; a game that runs next starts afresh.
    Assets::ClearCache();

    // A file nested by several others reports its own errors each time it is loaded.
    std::vector<DataError> unique;
    for (DataError& error : run._errors)
        if (std::find(unique.begin(), unique.end(), error) == unique.end())
            unique.push_back(std::move(error));
    return unique;
}

}  // namespace stage
