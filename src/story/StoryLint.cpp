#include "story/StoryLint.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "engine/data/Config.h"
#include "engine/data/Enum.h"
#include "engine/data/Lint.h"
#include "engine/data/ResourcePath.h"
#include "game/GlobalConfig.h"
#include "story/ContentPlace.h"
#include "story/MiniGameCommands.h"
#include "story/NovelsCheck.h"
#include "story/NovelsConfig.h"
#include "story/NovelsContent.h"
#include "story/NovelsNodeData.h"
#include "story/SceneCommands.h"
#include "story/StoryCommands.h"
#include "story/TimelineCommands.h"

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
                // A file that names no class (malformed JSON, or no "$type") has said why.
                if (!section->TypeName.empty() &&
                    (!section->Type || !section->Type->IsA(sectionKey))) {
                    run.Error(*file, pointer,
                              stage::Str("\"", paths[j], "\" is of class ", section->TypeName,
                                         ", not a NovelsSectionData"));
                } else if (section->TypeName.empty() || !LoadsAsSection(paths[j])) {
                    run.Error(*file, pointer,
                              stage::Str("\"", paths[j],
                                         "\" does not load; its own errors are reported with its "
                                         "file"));
                }
            }
        }
    }
}

// The section at `path` as this lint read it (maybe partly), or none.
const NovelsSectionData* LintedSection(const stage::LintRun& run, const std::string& path) {
    const stage::LintFile* file = run.Find(path);
    if (!file || !file->Object || !file->Type) return nullptr;
    const void* key = stage::TypeKey<NovelsSectionData>();
    if (!file->Type->IsA(key)) return nullptr;
    return static_cast<const NovelsSectionData*>(file->Type->CastTo(key, file->Object.get()));
}

template <typename Command>
bool IsCommandNode(const INovelsNode* node) {
    auto* command = dynamic_cast<const SetNodeData*>(node);
    return command && dynamic_cast<const Command*>(command->SetData.get());
}

bool IsContentNode(const INovelsNode* node) {
    auto* content = dynamic_cast<const NovelsNodeData*>(node);
    return content && std::any_of(content->Contents.begin(), content->Contents.end(),
                                  [](const auto& entry) { return entry != nullptr; });
}

// An EnterTitlePanel at the end also returns to the title; the chapter-break check says what is
// wrong with it there, so it is not reported twice.
bool ReturnsToTitle(const INovelsSet* command) {
    return dynamic_cast<const BackToTitle*>(command) ||
           dynamic_cast<const EnterTitlePanel*>(command);
}

// The title section must wait for Start and then fade the title out before it plays anything:
// nothing else moves the game from the title into the story.
void CheckTitleSection(stage::LintRun& run, const NovelsConfig& config) {
    if (config.Chapters.empty() || config.Chapters[0].SectionNodes.empty()) return;
    const std::string& path = config.Chapters[0].SectionNodes[0];
    const NovelsSectionData* section = LintedSection(run, path);
    if (!section) return;  // reported as a section path already
    const stage::LintFile& file = *run.Find(path);

    const auto& nodes = section->EventNodes;
    size_t content = nodes.size();
    for (size_t i = 0; i < nodes.size() && content == nodes.size(); ++i)
        if (IsContentNode(nodes[i].get())) content = i;
    const std::string at =
        content < nodes.size() ? stage::Str("/EventNodes/", content) : std::string("/EventNodes");

    size_t wait = 0;
    while (wait < content && !IsCommandNode<WaitStartGame>(nodes[wait].get()))
        ++wait;
    if (wait == content) {
        run.Error(file, at,
                  "the title section holds no WaitStartGame before its first content: the story "
                  "would not wait for Start");
        return;
    }
    size_t leave = wait + 1;
    while (leave < content && !IsCommandNode<LeaveTitle>(nodes[leave].get()))
        ++leave;
    if (leave == content)
        run.Error(file, at,
                  "the title section holds no LeaveTitle after its WaitStartGame and before its "
                  "first content: the title would never fade out");
}

// The story's last section must end by going back to the title, so that no player is left on a
// still screen at the end.
void CheckStoryEnd(stage::LintRun& run, const NovelsConfig& config,
                   const GlobalConfig* globalConfig) {
    auto chapter = std::find_if(config.Chapters.rbegin(), config.Chapters.rend(),
                                [](const auto& entry) { return !entry.SectionNodes.empty(); });
    if (chapter == config.Chapters.rend()) return;
    const std::string& path = chapter->SectionNodes.back();
    const NovelsSectionData* section = LintedSection(run, path);
    if (!section) return;

    const INovelsNode* last =
        section->EventNodes.empty() ? nullptr : section->EventNodes.back().get();
    if (auto* command = dynamic_cast<const SetNodeData*>(last);
        command && ReturnsToTitle(command->SetData.get()))
        return;
    // An event that runs such a command as the node's last content counts too.
    if (auto* content = dynamic_cast<const NovelsNodeData*>(last);
        content && globalConfig && !content->Contents.empty()) {
        auto* event = dynamic_cast<const EventContent*>(content->Contents.back().get());
        auto found = event ? globalConfig->EventMap.find(event->Str) : globalConfig->EventMap.end();
        if (found != globalConfig->EventMap.end() && ReturnsToTitle(found->second.get())) return;
    }
    run.Error(*run.Find(path),
              section->EventNodes.empty()
                  ? std::string("/EventNodes")
                  : stage::Str("/EventNodes/", section->EventNodes.size() - 1),
              "the story's last section does not end with BackToTitle: the player would be left "
              "on a still screen");
}

// Where a section runs EnterTitlePanel: a command node, or an event (of GlobalConfig.EventMap)
// a dialogue node plays. Pointers into the section's file.
std::vector<std::string> TitleBreaksIn(const NovelsSectionData& section,
                                       const GlobalConfig* globalConfig) {
    std::vector<std::string> at;
    for (size_t n = 0; n < section.EventNodes.size(); ++n) {
        const INovelsNode* node = section.EventNodes[n].get();
        if (IsCommandNode<EnterTitlePanel>(node)) at.push_back(stage::Str("/EventNodes/", n));
        auto* content = dynamic_cast<const NovelsNodeData*>(node);
        if (!content || !globalConfig) continue;
        for (size_t k = 0; k < content->Contents.size(); ++k) {
            auto* event = dynamic_cast<const EventContent*>(content->Contents[k].get());
            auto found =
                event ? globalConfig->EventMap.find(event->Str) : globalConfig->EventMap.end();
            if (found != globalConfig->EventMap.end() &&
                dynamic_cast<const EnterTitlePanel*>(found->second.get()))
                at.push_back(stage::Str("/EventNodes/", n, "/Contents/", k));
        }
    }
    return at;
}

// EnterTitlePanel keeps the save, and the runner leaves it on the next section of the walk: only
// a section whose chapter and section indexes are both non-zero writes that checkpoint. A break
// followed by a chapter's section 0, or by nothing, leaves the save where Continue plays the
// break again, for ever.
void CheckChapterBreaks(stage::LintRun& run, const NovelsConfig& config,
                        const GlobalConfig* globalConfig) {
    struct Place {
        size_t Chapter, Section;
        const NovelsSectionData* Data;
        const std::string* Path;
    };
    // The sections the runner plays, in its order; one that does not load is skipped there too
    // (and reported as a section path).
    std::vector<Place> walk;
    for (size_t i = 0; i < config.Chapters.size(); ++i)
        for (size_t j = 0; j < config.Chapters[i].SectionNodes.size(); ++j) {
            const std::string& path = config.Chapters[i].SectionNodes[j];
            if (path.empty()) continue;
            if (const NovelsSectionData* section = LintedSection(run, path))
                walk.push_back({i, j, section, &path});
        }
    for (size_t k = 0; k < walk.size(); ++k) {
        const std::vector<std::string> breaks = TitleBreaksIn(*walk[k].Data, globalConfig);
        if (breaks.empty()) continue;
        std::string why;
        if (k + 1 == walk.size()) {
            why =
                "EnterTitlePanel keeps the save, but no section follows this one to write a "
                "checkpoint: Continue would play this break again, for ever; end the story with "
                "BackToTitle, or put the break at section 0 of a chapter that follows";
        } else {
            const Place& next = walk[k + 1];
            if (next.Chapter != 0 && next.Section != 0) continue;
            why = stage::Str(
                "EnterTitlePanel keeps the save, but the next section (\"", *next.Path,
                "\", chapter ", next.Chapter, ", section ", next.Section,
                ") writes no checkpoint: Continue would play this break again, for ever; put the "
                "break at section 0 of the chapter it opens onto, before that chapter's section 1");
        }
        for (const std::string& at : breaks)
            run.Error(*run.Find(*walk[k].Path), at, why);
    }
}

// At play, a line whose speaker has no picture for its expression shows the character's first
// picture instead, with a message; lint names the character, the placement and what the author
// can choose from. A character with no picture at all is not this line's mistake.
void CheckPortraitExpression(const DialogueContent& line, stage::LintReport& report) {
    const GlobalConfig* config = LintedGlobalConfig(report.Run());
    if (!config || line.ShowStr.empty()) return;
    auto placement = config->CharaMap.find(line.ShowStr);
    if (placement == config->CharaMap.end()) return;  // reported as an unknown placement
    const std::string& key = placement->second.CharaKey;
    auto chara = std::find_if(config->NovelsCharas.begin(), config->NovelsCharas.end(),
                              [&](const auto& entry) { return entry.Key == key; });
    if (chara == config->NovelsCharas.end() || chara->Sprites.empty()) return;
    bool pictured =
        std::any_of(chara->Sprites.begin(), chara->Sprites.end(),
                    [&](const auto& sprite) { return sprite.Express == line.Expression; });
    if (pictured) return;
    report.Error("Expression",
                 stage::Str("the character \"", key, "\" (placement \"", line.ShowStr,
                            "\") has no picture for the expression ",
                            ExpressionName(line.Expression), "; it has ", ExpressionsOf(*chara)));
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
        stage::Lint::AddRecordCheck<DialogueContent>(CheckPortraitExpression);
        stage::Lint::AddRecordCheck<EventContent>(
            [](const EventContent& event, stage::LintReport& report) {
                const GlobalConfig* config = LintedGlobalConfig(report.Run());
                if (!config || config->EventMap.contains(event.Str)) return;
                report.Error("Str", event.Str.empty()
                                        ? std::string("an event content names no story command")
                                        : stage::Str("no story command \"", event.Str,
                                                     "\" in GlobalConfig.EventMap"));
            });
        stage::Lint::AddRecordCheck<OverConditionSet>(
            [](const OverConditionSet& set, stage::LintReport& report) {
                for (size_t i = 0; i < set.OverCheck.size(); ++i)
                    if (!set.OverCheck[i])
                        report.Run().Error(report.File(),
                                           stage::Str(report.Pointer(), "/OverCheck/", i),
                                           "an empty check: it is passed as if it held");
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
        RegisterSceneLintChecks();
        RegisterMiniGameLintChecks();
        RegisterTimelineCommandLintChecks();
        stage::Lint::AddCheck([](stage::LintRun& run) {
            RequireConfig(run, GlobalConfig::Path, "GlobalConfig");
            RequireConfig(run, NovelsConfig::Path, "NovelsConfig");
            CheckSectionPaths(run);
            for (const auto& [file, config] : run.Configs<NovelsConfig>()) {
                if (file->Path != NovelsConfig::Path) continue;
                CheckTitleSection(run, *config);
                CheckStoryEnd(run, *config, LintedGlobalConfig(run));
                CheckChapterBreaks(run, *config, LintedGlobalConfig(run));
            }
        });
        return true;
    }();
    (void)registered;
}

}  // namespace Novels
