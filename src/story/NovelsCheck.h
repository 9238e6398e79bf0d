#pragma once

#include <memory>
#include <vector>

#include "engine/data/Record.h"
#include "engine/routine/Routine.h"
#include "story/INovelsSet.h"

namespace Novels {

// A condition a story step waits for, asked once per frame. Asking changes nothing: a check
// never lowers the flag it reads.
class INovelsCheck {
public:
    virtual ~INovelsCheck() = default;
    virtual bool Check() const = 0;
};

// The player has confirmed (the runner's IsAcceptConfirm). A confirmation still pending from
// earlier counts. False while there is no runner, which is reported once.
class ClickConfireOver : public INovelsCheck {
public:
    bool Check() const override;

    STAGE_RECORD(ClickConfireOver, INovelsCheck) {
        STAGE_ABOUT(
            "holds once the player has confirmed; a confirmation pending from earlier counts");
    }
};

// The current timeline is paused at a pause signal (the runner's IsPlayableOver). False while
// there is no runner, which is reported once.
class PlayableOver : public INovelsCheck {
public:
    bool Check() const override;

    STAGE_RECORD(PlayableOver, INovelsCheck) {
        STAGE_ABOUT("holds while the current timeline is paused at a pause signal");
    }
};

}  // namespace Novels

// Waits, frame by frame, until every check of OverCheck holds in the same step. An empty list
// holds at once. A story command of its own, and the end condition of the timeline commands.
class OverConditionSet : public INovelsSet {
public:
    std::vector<std::shared_ptr<Novels::INovelsCheck>> OverCheck;

    stage::Routine Run() const override;

    // Whether every check holds now. Every check is asked each time, none skipped after a false
    // answer. An empty entry is an authoring error (reported by lint, and once per run) and is
    // passed, as an empty node slot is.
    bool AllHold() const;

    STAGE_RECORD(OverConditionSet, INovelsSet) {
        STAGE_ABOUT("waits until every one of its checks holds in the same frame");
        STAGE_FIELD(OverCheck, "the checks; empty: ends at once");
    }
};
