#pragma once

#include "engine/core/Behaviour.h"
#include "engine/data/Record.h"

// Lets a timeline signal pause the story's timeline through the story runner. Put it on an
// object of a story scene that a signal track binds, with a receiver whose reaction calls it:
//     {"$type": "SignalReceiver", "Reactions": {"Pause": [{"$type": "CallMethodReaction",
//       "Target": {"$ref": ".", "type": "TimeLineReceiver"}, "Method": "OnCallPause"}]}}
class TimeLineReceiver : public stage::Behaviour {
    STAGE_BEHAVIOUR(TimeLineReceiver, stage::Behaviour)

public:
    // The runner's PauseTimeLine: its current timeline is marked over and paused. Without a
    // runner it says so once and does nothing.
    void OnCallPause();

    STAGE_RECORD(TimeLineReceiver) {
        STAGE_ABOUT("lets a timeline signal pause the story's timeline through the story runner");
    }
};
