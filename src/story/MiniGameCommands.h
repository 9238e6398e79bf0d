#pragma once

#include "engine/data/Record.h"
#include "engine/routine/Routine.h"
#include "story/INovelsSet.h"

// The story commands of the chase mini game. Like every command each is a plain authored record
// whose Run() reads its fields and never writes them.

// Active: starts the chase (MiniGameManager.Run) and then clears MiniGameConfigData::GameEnd, so
// that a following WaitMiniGameOver waits for a fresh end. Not active: stops and hides it
// (ResetGame). Ends at once. Without a MiniGameManager (the story scene that hosts the chase is
// not loaded) it logs an error and ends.
class MiniGameActive : public INovelsSet {
public:
    bool Active = false;

    stage::Routine Run() const override;

    STAGE_RECORD(MiniGameActive, INovelsSet) {
        STAGE_ABOUT("starts the chase, or stops and hides it");
        STAGE_FIELD(Active, "true starts the chase; false stops and hides it");
    }
};

// Waits, frame by frame, until the chase raises MiniGameConfigData::GameEnd; the flag is left as
// it is. When no chase is running, none would ever raise it: the command ends with a warning
// instead of waiting for ever.
class WaitMiniGameOver : public INovelsSet {
public:
    stage::Routine Run() const override;

    STAGE_RECORD(WaitMiniGameOver, INovelsSet) {
        STAGE_ABOUT("waits until the chase ends (at once, with a warning, when none runs)");
    }
};

// Adds the chase's checks to `novels lint` (MiniGameLint::RegisterMiniGameLintChecks).
void RegisterMiniGameLintChecks();
