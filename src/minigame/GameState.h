#pragma once

#include <cstdint>

#include "engine/data/Enum.h"

// The phase of the chase. Only Uprising and MainPlayerDown are ever entered; in the other two
// the manager's per-frame step does nothing.
enum class GameState : int32_t {
    Uprising = 0,          // both actors rise together, swaying sideways
    MainPlayerDown = 1,    // the second actor falls and the main actor chases it down
    SecondPlayerDown = 2,  // never entered
    BothFallDown = 3,      // never entered
};
STAGE_ENUM(GameState, Uprising, MainPlayerDown, SecondPlayerDown, BothFallDown)
