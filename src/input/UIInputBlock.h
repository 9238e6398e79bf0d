#pragma once

#include "engine/core/Behaviour.h"
#include "engine/data/Record.h"

// Marks a UI element that swallows pointer input: the input manager registers this type at
// priority UI with no callbacks when it is created, so a press on such an element finds a target
// that does nothing, and targets of later priority classes under it (the story's confirm catcher
// is one of the same class but registered later) are not reached. Panels and buttons that sit
// over the story carry it.
class UIInputBlock : public stage::Behaviour {
    STAGE_BEHAVIOUR(UIInputBlock, stage::Behaviour)
    STAGE_RECORD(UIInputBlock) { STAGE_ABOUT("marks a UI element that swallows taps"); }
};
