/*
 * Two story commands drive the chase and share one flag, MiniGameConfigData::GameEnd: starting
 * clears it, and the wait polls it once a frame. A story therefore starts the chase before it
 * waits, since a flag left raised by an earlier chase ends the wait at once. Starts and ends reach
 * the transcript through a callback set during static initialization, not through the commands.
 */
#include "story/MiniGameCommands.h"

#include "engine/core/Log.h"
#include "game/Transcript.h"
#include "minigame/MiniGameConfigData.h"
#include "minigame/MiniGameLint.h"
#include "minigame/MiniGameManager.h"
#include "story_ui/UINovelsPanel.h"

STAGE_REGISTER(MiniGameActive);
STAGE_REGISTER(WaitMiniGameOver);

namespace {

// Installed as the program starts: the chase sits below the game's transcript and cannot name
// it, so it reports through this.
void ReportChase(MiniGameManager::Report report) {
    Transcript::MiniGame(report == MiniGameManager::Report::Started
                             ? Transcript::MiniGameState::Started
                             : Transcript::MiniGameState::Ended);
}

[[maybe_unused]] const bool chaseReported = (MiniGameManager::SetReporter(&ReportChase), true);

}  // namespace

stage::Routine MiniGameActive::Run() const {
    MiniGameManager* manager = MiniGameManager::Instance();
    if (!manager) {
        stage::Log::Error(stage::Str(
            "MiniGameActive: there is no MiniGameManager (load the story scene that hosts the "
            "chase first): the chase is not ",
            Active ? "started" : "stopped"));
        co_return;
    }
    if (Active) {
        // The chase is there to be watched: a fast-forward through the lines before it ends.
        if (UINovelsPanel* panel = UINovelsPanel::Instance()) panel->StopFastForward();
        manager->Run();
        // Cleared after Run(), so an end raised inside that call would be dropped too.
        MiniGameConfigData::GameEnd = false;
    } else {
        manager->ResetGame();
    }
}

stage::Routine WaitMiniGameOver::Run() const {
    // The flag is tested before the manager, so a chase that has already ended passes without the
    // warning.
    while (!MiniGameConfigData::GameEnd) {
        // Asked for anew each frame, as the manager may go during the wait.
        const MiniGameManager* manager = MiniGameManager::Instance();
        if (!manager || !manager->InMiniGame()) {
            stage::Log::Warning(
                manager ? "WaitMiniGameOver: no chase is running, so none can end: the story goes "
                          "on"
                        : "WaitMiniGameOver: there is no MiniGameManager, so no chase can end: "
                          "the story goes on");
            co_return;
        }
        co_await stage::NextFrame();
    }
}

void RegisterMiniGameLintChecks() {
    MiniGameLint::RegisterMiniGameLintChecks();
}
