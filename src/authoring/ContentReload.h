#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/data/ContentWatcher.h"
#include "engine/data/Json.h"

struct ContentReloadDef {
    // How the resource root is watched (stage::ContentWatcher); Notify falls back to Poll.
    stage::WatchMethod Method = stage::WatchMethod::Notify;
    double PollInterval = 1;
    // Seconds of real time that a removed file may take to come back before its removal is
    // reported: editors save by moving the old file aside and writing a new one.
    double RemovalGrace = 0.5;
};

// Hot reload for authors (`novels --watch`): a system of the session's scene that, in every
// Update phase, takes the content files the watcher saw change and reloads each one the game
// has loaded (stage::Assets::Reload). When the reloaded file is the section being played, the
// story configuration, or something that section uses (SectionUses: a story scene, an item's
// section, a character, placement or named event of the global configuration, a portrait), the
// game plays the section again from its start (GameManager::RestartSection), keeping the save
// record and the settings. A file that no longer loads is logged as errors naming its file and
// place (which the author's error strip shows), and the version loaded before stays in play.
//
// Each file handled is reported in the transcript:
//     {"frame":F,"time":T,"event":"reload","path":"Story/Ch0/Prologue","result":"restarted"}
// with the result "restarted", "reloaded" (kept for later use), "failed" (the old version stays)
// or "unused" (the game has not loaded it; it loads as it is when first used).
class ContentReload : public stage::System {
public:
    explicit ContentReload(stage::Scene& scene, ContentReloadDef def = {});
    ~ContentReload() override;

    static ContentReload* Of(stage::Scene& scene);

    const stage::ContentWatcher& Watcher() const { return _watcher; }

    // Handles the changes the watcher has seen by now; the Update phase calls it every frame.
    void Check();
    // Handles one file under the resource root ("Story/Ch0/Prologue.json") as changed, as a
    // check that saw it would.
    void Changed(std::string_view file);

    void OnPhase(stage::FramePhase phase) override;

private:
    enum class Result { Restarted, Reloaded, Failed, Unused };
    void Handle(const std::string& resourcePath);
    void Removed(const std::string& file);
    bool PlaysDifferently(const std::string& resourcePath,
                          const std::optional<stage::Json>& globalBefore) const;
    void Report(std::string_view path, Result result);
    double Now() const;

    stage::Scene& _scene;
    ContentReloadDef _def;
    stage::ContentWatcher _watcher;
    // Files removed, and when their removal is reported unless they are back by then.
    struct PendingRemoval {
        std::string File;
        double Due = 0;
    };
    std::vector<PendingRemoval> _removed;
};
