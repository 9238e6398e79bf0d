#include "authoring/ContentReload.h"

#include <algorithm>

#include "authoring/SectionUses.h"
#include "engine/core/Log.h"
#include "engine/data/Assets.h"
#include "engine/data/Config.h"
#include "engine/data/DataError.h"
#include "engine/data/ResourcePath.h"
#include "game/GameManager.h"
#include "game/GlobalConfig.h"
#include "game/SaveManager.h"
#include "game/Transcript.h"
#include "story/NovelsConfig.h"
#include "story/NovelsManager.h"

namespace {

constexpr std::string_view kNotReloaded =
    " (not reloaded: the game goes on with the version it loaded before)";

// The resource path of a changed file, or none for a file that no asset kind reads (an
// editor's swap or backup file, a folder's notes).
std::optional<std::string> ResourcePathOf(std::string_view file) {
    const std::filesystem::path path(file);
    const std::string name = path.filename().string();
    if (name.empty() || name.front() == '.' || name.back() == '~') return std::nullopt;
    const std::string extension = path.extension().string();
    bool known = false;
    for (const std::string& kind : stage::Assets::Kinds()) {
        const std::vector<std::string> extensions = stage::Assets::Extensions(kind);
        known =
            known || std::find(extensions.begin(), extensions.end(), extension) != extensions.end();
    }
    if (!known) return std::nullopt;
    std::string resource = path.parent_path().empty()
                               ? path.stem().generic_string()
                               : (path.parent_path() / path.stem()).generic_string();
    if (!stage::ResourcePath::Problem(resource).empty()) return std::nullopt;
    return resource;
}

std::optional<stage::Json> GlobalDocument() {
    if (!GlobalConfig::HasInstance()) return std::nullopt;
    return stage::ConfigAssets::Write(*GlobalConfig::Instance());
}

// The section the story runner plays now: the position the runner records as it starts each
// section.
struct PlayedSection {
    int32_t Chapter = 0;
    int32_t Section = 0;
    std::string Path;
};

bool IsCurrentSceneTemplate(const std::string& path) {
    GameManager* game = GameManager::HasInstance() ? GameManager::Instance() : nullptr;
    return game && !path.empty() && game->CurrentSceneTemplatePath() == path;
}

std::optional<PlayedSection> CurrentSection() {
    if (!NovelsManager::Instance() || !SaveManager::HasInstance()) return std::nullopt;
    NovelsConfig* config = NovelsConfig::Instance();
    if (!config) return std::nullopt;
    const SaveConfig& record = *SaveManager::Instance()->Cfg;
    const int32_t chapter = std::max(record.ChapterIndex, 0);
    const int32_t section = std::max(record.SectionIndex, 0);
    if (size_t(chapter) >= config->Chapters.size()) return std::nullopt;
    const std::vector<std::string>& sections = config->Chapters[size_t(chapter)].SectionNodes;
    if (size_t(section) >= sections.size()) return std::nullopt;
    return PlayedSection{chapter, section, sections[size_t(section)]};
}

}  // namespace

ContentReload::ContentReload(stage::Scene& scene, ContentReloadDef def)
    : _scene(scene),
      _def(def),
      _watcher({.Root = stage::ResourcePath::Root(),
                .Method = def.Method,
                .PollInterval = def.PollInterval}) {
    if (def.Method == stage::WatchMethod::Notify && _watcher.Method() == stage::WatchMethod::Poll)
        stage::Log::Warning(stage::Str("--watch: ", _watcher.Problem(), "; the content folder ",
                                       _watcher.Root().string(), " is scanned every ",
                                       def.PollInterval, " s instead"));
}

ContentReload::~ContentReload() = default;

ContentReload* ContentReload::Of(stage::Scene& scene) {
    return scene.GetSystem<ContentReload>();
}

double ContentReload::Now() const {
    return _scene.GetTime().RealtimeExact();
}

void ContentReload::OnPhase(stage::FramePhase phase) {
    if (phase == stage::FramePhase::Update) Check();
}

void ContentReload::Check() {
    for (const stage::ContentChange& change : _watcher.Check(Now())) {
        if (change.Removed)
            Removed(change.File);
        else
            Changed(change.File);
    }
    if (_removed.empty()) return;

    // A removal is reported only once the file has stayed away for the grace.
    const double now = Now();
    for (size_t i = 0; i < _removed.size();) {
        if (_removed[i].Due > now) {
            ++i;
            continue;
        }
        const std::string file = std::move(_removed[i].File);
        _removed.erase(_removed.begin() + std::ptrdiff_t(i));
        std::error_code error;
        if (std::filesystem::exists(_watcher.Root() / file, error)) {
            Changed(file);
            continue;
        }
        std::optional<std::string> path = ResourcePathOf(file);
        if (!path) continue;
        std::vector<stage::DataError> errors;
        if (stage::Assets::Reload(*path, errors) == stage::Assets::ReloadResult::NotLoaded) {
            Report(*path, Result::Unused);
            continue;
        }
        stage::Log::Error(stage::Str(file, " was removed", kNotReloaded));
        Report(*path, Result::Failed);
    }
}

void ContentReload::Removed(const std::string& file) {
    for (PendingRemoval& pending : _removed)
        if (pending.File == file) return;
    _removed.push_back({file, Now() + _def.RemovalGrace});
}

void ContentReload::Changed(std::string_view file) {
    // A file back before its removal was reported is simply a changed file.
    std::erase_if(_removed, [file](const PendingRemoval& pending) { return pending.File == file; });
    if (std::optional<std::string> path = ResourcePathOf(file)) Handle(*path);
}

void ContentReload::Handle(const std::string& path) {
    std::optional<stage::Json> globalBefore;
    if (path == GlobalConfig::Path) globalBefore = GlobalDocument();

    // The file as it is now, in place of the version loaded, unless it no longer loads.
    std::vector<stage::DataError> errors;
    switch (stage::Assets::Reload(path, errors)) {
        case stage::Assets::ReloadResult::NotLoaded:
            // The template of the story scene on screen may have left the cache (a scene
            // switch lets go of what no asset holds) while the scene plays on: its section is
            // played again, and loads it as it is now.
            if (!IsCurrentSceneTemplate(path)) {
                Report(path, Result::Unused);
                return;
            }
            break;
        case stage::Assets::ReloadResult::Failed:
            // One line per mistake, the last saying what became of the file.
            for (size_t i = 0; i < errors.size(); ++i)
                stage::Log::Error(i + 1 < errors.size()
                                      ? errors[i].Text()
                                      : stage::Str(errors[i].Text(), kNotReloaded));
            Report(path, Result::Failed);
            return;
        case stage::Assets::ReloadResult::Reloaded:
            break;
    }

    // The copies the game reads, and the templates that nest the one changed.
    if (path == GlobalConfig::Path) GlobalConfig::Reload();
    if (path == NovelsConfig::Path) NovelsConfig::Reload();
    const std::vector<std::string> templates = stage::Assets::CachedPaths("template");
    if (std::find(templates.begin(), templates.end(), path) != templates.end()) {
        for (const std::string& other : templates) {
            if (other == path) continue;
            std::vector<stage::DataError> nested;
            stage::Assets::Reload(other, nested);
            for (const stage::DataError& error : nested)
                stage::Log::Error(error.Text());
        }
    }

    std::optional<PlayedSection> played = CurrentSection();
    GameManager* game = GameManager::Instance();
    if (!played || !game || !PlaysDifferently(path, globalBefore)) {
        Report(path, Result::Reloaded);
        return;
    }
    // Told first, so that the transcript reads in order: the reload, then the section anew.
    Report(path, Result::Restarted);
    game->RestartSection(played->Chapter, played->Section);
}

bool ContentReload::PlaysDifferently(const std::string& path,
                                     const std::optional<stage::Json>& globalBefore) const {
    std::optional<PlayedSection> played = CurrentSection();
    if (!played) return false;
    if (path == played->Path || path == NovelsConfig::Path) return true;
    const std::optional<stage::Json> globalNow = GlobalDocument();
    const SectionUses uses = SectionUses::Of(played->Path, globalNow ? &*globalNow : nullptr);
    if (path == GlobalConfig::Path)
        return globalBefore && globalNow && uses.Affected(*globalBefore, *globalNow);
    if (uses.Paths.contains(path)) return true;
    // The story scene the section plays in, when an earlier section loaded it: the restart
    // loads it again, so a change of it (or of what it names) shows.
    GameManager* game = GameManager::Instance();
    const std::string scene =
        game ? game->SectionStartScene(played->Chapter, played->Section) : std::string();
    return !scene.empty() &&
           SectionUses::Of(scene, globalNow ? &*globalNow : nullptr).Paths.contains(path);
}

void ContentReload::Report(std::string_view path, Result result) {
    Transcript* transcript = Transcript::Of(_scene);
    if (!transcript) return;
    std::string_view word = "reloaded";
    switch (result) {
        case Result::Restarted:
            word = "restarted";
            break;
        case Result::Reloaded:
            word = "reloaded";
            break;
        case Result::Failed:
            word = "failed";
            break;
        case Result::Unused:
            word = "unused";
            break;
    }
    const Transcript::WriteField fields[] = {{"path", path}, {"result", word}};
    transcript->Write("reload", fields);
}
