#pragma once

// Lint: every content file read with the game's own loaders, every error reported at once. A
// file with errors is still read as far as it goes, so what it holds is checked too: asset
// paths, resource-path fields, and the checks that game code registers here. Every image, sound
// and font the content uses is decoded by its module's loader (a truncated or undecodable file
// is an error naming it), and one that nothing uses is a warning.
//
//     stage::Lint::AddRecordCheck<DialogueContent>([](const DialogueContent& line,
//                                                     stage::LintReport& report) {
//         if (!line.ShowStr.empty() && !HasPlacement(line.ShowStr))
//             report.Error("ShowStr", "no CharaMap entry \"" + line.ShowStr + "\"");
//     });

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/data/DataError.h"
#include "engine/data/Json.h"
#include "engine/data/Record.h"
#include "engine/data/Template.h"

namespace stage {

// One content file as lint read it.
struct LintFile {
    std::string Path;  // resource path, "Config/GlobalConfig"
    std::string File;  // as the author opens it, "content/Config/GlobalConfig.json"
    std::string TypeName;
    const ClassInfo* Type = nullptr;  // a config asset's class
    std::shared_ptr<void> Object;     // the config asset (an object of Type), maybe partial
    std::shared_ptr<stage::Template> Template;  // a template file
};

class LintRun;

// What a check reports into: errors at the record being checked, or at one of its fields.
class LintReport {
public:
    LintReport(LintRun& run, const LintFile& file, std::string pointer)
        : _run(run), _file(file), _pointer(std::move(pointer)) {}

    const LintFile& File() const { return _file; }
    const std::string& Pointer() const { return _pointer; }
    LintRun& Run() const { return _run; }

    void Error(std::string message);
    void Error(std::string_view field, std::string message);

private:
    LintRun& _run;
    const LintFile& _file;
    std::string _pointer;
};

// Every file of one lint, for checks that look across files.
class LintRun {
public:
    const std::vector<LintFile>& Files() const { return _files; }
    const LintFile* Find(std::string_view resourcePath) const;
    // The config assets whose class is T, or registered as a T.
    template <typename T>
    std::vector<std::pair<const LintFile*, const T*>> Configs() const {
        std::vector<std::pair<const LintFile*, const T*>> out;
        const ClassInfo& wanted = Records::Of<T>();
        for (const LintFile& file : _files)
            if (file.Object && file.Type->IsA(wanted.Key))
                out.emplace_back(
                    &file, static_cast<const T*>(file.Type->CastTo(wanted.Key, file.Object.get())));
        return out;
    }

    void Error(const LintFile& file, std::string pointer, std::string message);
    // Something the author should look at that does not stop the game (an unused file).
    void Warning(const LintFile& file, std::string pointer, std::string message);
    const std::vector<DataError>& Errors() const { return _errors; }
    const std::vector<DataError>& Warnings() const { return _warnings; }

    // Records that content uses the asset of `kind` at `path` (found as `file`): it is decoded,
    // and it is not reported as unused. The walker does this for asset fields and resource-path
    // fields; a check that knows of other uses may add them.
    void Use(std::string_view kind, std::string_view path, const std::filesystem::path& file);

private:
    friend class Lint;
    struct Used {
        std::string Kind, Path;
        std::filesystem::path File;
    };
    std::vector<LintFile> _files;
    std::vector<DataError> _errors, _warnings;
    std::map<std::filesystem::path, Used> _used;  // by the file's real location
};

// What one lint found.
struct LintResult {
    std::vector<DataError> Errors;
    std::vector<DataError> Warnings;
};

class Lint {
public:
    using RecordCheck = std::function<void(const void* record, LintReport& report)>;

    // Runs on every record of class T, or of a class registered as a T, that any content file
    // holds (config assets and what they nest, template behaviours and their fields), once every
    // file has been read.
    template <typename T>
    static void AddRecordCheck(std::function<void(const T&, LintReport&)> check) {
        AddRecordCheckErased(TypeKey<T>(),
                             [check = std::move(check)](const void* record, LintReport& report) {
                                 check(*static_cast<const T*>(record), report);
                             });
    }
    // Reports, each at its place in the file, what a record's own check finds
    // (`void Validate(const std::string& file, std::vector<DataError>& errors) const`): lint says
    // what the record's loader would refuse.
    template <typename T>
    static void AddValidateCheck() {
        AddRecordCheck<T>([](const T& record, LintReport& report) {
            std::vector<DataError> errors;
            record.Validate(report.File().File, errors);
            for (DataError& error : errors)
                report.Run().Error(report.File(), report.Pointer() + error.Pointer,
                                   std::move(error.Message));
        });
    }
    // Runs once, after the record checks.
    static void AddCheck(std::function<void(LintRun&)> check);
    // A top-level "$type" that a module reads with its own loader rather than as a record.
    static void AddFileType(std::string typeName,
                            std::function<void(const Json& document, ReadContext& context)> read);

    // An asset the engine loads by a fixed path when the content holds one (the default font,
    // "Fonts/Default"): lint decodes it when it exists and does not call it unused.
    static void AddEngineAsset(std::string kind, std::string path);

    // Lints every .json file under the resource root (files named *.schema.json aside) and the
    // media files the content uses; returns every error and warning, in the order found, each
    // once.
    static LintResult Check();
    // The errors of Check().
    static std::vector<DataError> Run();

private:
    static void AddRecordCheckErased(const void* key, RecordCheck check);
};

}  // namespace stage
