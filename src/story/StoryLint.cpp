#include "story/StoryLint.h"

#include <algorithm>

#include "engine/data/Config.h"
#include "engine/data/Lint.h"
#include "engine/data/ResourcePath.h"
#include "game/GlobalConfig.h"
#include "story/NovelsConfig.h"
#include "story/NovelsContent.h"
#include "story/NovelsNodeData.h"

namespace Novels {

namespace {

// The global configuration as this lint read it (maybe partly), or none.
const GlobalConfig* LintedGlobalConfig(const stage::LintRun& run) {
    for (const auto& [file, config] : run.Configs<GlobalConfig>())
        if (file->Path == GlobalConfig::Path) return config;
    return nullptr;
}

// Whether the runner's own loader would give the section. Its errors are those lint has already
// reported with the section's file, so they are not reported again here.
bool LoadsAsSection(const std::string& path) {
    stage::DataErrorCollector quiet;
    return stage::ConfigAssets::Load<NovelsSectionData>(path) != nullptr;
}

// A file the game needs and lint did not find, reported where the author would create it.
void RequireConfig(stage::LintRun& run, std::string_view path, std::string_view type) {
    const stage::LintFile* file = run.Find(path);
    if (file && file->Type && file->Type->Name == type) return;
    stage::LintFile missing;
    missing.Path = std::string(path);
    missing.File = (stage::ResourcePath::Root() / (std::string(path) + ".json")).generic_string();
    if (!file)
        run.Error(missing, "", stage::Str("missing: the game starts from a ", type, " here"));
    else if (!file->Type || file->Type->Name != type)
        run.Error(*file, "",
                  stage::Str("the game reads a ", type, " here, not a ",
                             file->TypeName.empty() ? "file without $type" : file->TypeName));
}

void CheckSectionPaths(stage::LintRun& run) {
    const void* sectionKey = stage::TypeKey<NovelsSectionData>();
    for (const auto& [file, config] : run.Configs<NovelsConfig>()) {
        for (size_t i = 0; i < config->Chapters.size(); ++i) {
            const auto& paths = config->Chapters[i].SectionNodes;
            for (size_t j = 0; j < paths.size(); ++j) {
                std::string pointer = stage::Str("/Chapters/", i, "/SectionNodes/", j);
                // An empty path or a path naming no file is reported by the field's resource-path
                // marker.
                const stage::LintFile* section = paths[j].empty() ? nullptr : run.Find(paths[j]);
                if (!section) {
                    if (paths[j].empty())
                        run.Error(*file, pointer, "an empty section path: the section is skipped");
                    continue;
                }
                if (!section->Type || !section->Type->IsA(sectionKey)) {
                    run.Error(
                        *file, pointer,
                        stage::Str("\"", paths[j], "\" is ",
                                   section->TypeName.empty() ? "no config asset"
                                                             : "of class " + section->TypeName,
                                   ", not a NovelsSectionData"));
                } else if (!LoadsAsSection(paths[j])) {
                    run.Error(*file, pointer,
                              stage::Str("\"", paths[j],
                                         "\" does not load; its own errors are reported with its "
                                         "file"));
                }
            }
        }
    }
}

}  // namespace

void RegisterStoryLintChecks() {
    static const bool registered = [] {
        stage::Lint::AddRecordCheck<DialogueContent>(
            [](const DialogueContent& line, stage::LintReport& report) {
                const GlobalConfig* config = LintedGlobalConfig(report.Run());
                if (!config || line.ShowStr.empty() || config->CharaMap.contains(line.ShowStr))
                    return;
                report.Error("ShowStr", stage::Str("no portrait placement \"", line.ShowStr,
                                                   "\" in GlobalConfig.CharaMap"));
            });
        stage::Lint::AddRecordCheck<EventContent>(
            [](const EventContent& event, stage::LintReport& report) {
                const GlobalConfig* config = LintedGlobalConfig(report.Run());
                if (!config || config->EventMap.contains(event.Str)) return;
                report.Error("Str", event.Str.empty()
                                        ? std::string("an event content names no story command")
                                        : stage::Str("no story command \"", event.Str,
                                                     "\" in GlobalConfig.EventMap"));
            });
        stage::Lint::AddRecordCheck<GlobalConfig>([](const GlobalConfig& config,
                                                     stage::LintReport& report) {
            for (const auto& [key, placement] : config.CharaMap) {
                bool known =
                    std::any_of(config.NovelsCharas.begin(), config.NovelsCharas.end(),
                                [&](const auto& chara) { return chara.Key == placement.CharaKey; });
                if (known) continue;
                report.Run().Error(report.File(),
                                   stage::Str(report.Pointer(), "/CharaMap/",
                                              stage::EscapePointerToken(key), "/CharaKey"),
                                   stage::Str("no character \"", placement.CharaKey,
                                              "\" in GlobalConfig.NovelsCharas"));
            }
        });
        stage::Lint::AddCheck([](stage::LintRun& run) {
            RequireConfig(run, GlobalConfig::Path, "GlobalConfig");
            RequireConfig(run, NovelsConfig::Path, "NovelsConfig");
            CheckSectionPaths(run);
        });
        return true;
    }();
    (void)registered;
}

}  // namespace Novels
