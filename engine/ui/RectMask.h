#pragma once

#include "engine/core/Behaviour.h"
#include "engine/data/Record.h"

namespace stage {

// Clips the graphics below its object to its own rect, for drawing and for ray casts alike
// (the viewport of a scroll view). Needs a RectTransform on the same object.
class RectMask : public Behaviour {
    STAGE_BEHAVIOUR(RectMask, Behaviour)
    STAGE_RECORD(RectMask) {
        STAGE_ABOUT("clips the graphics below its object to its rect, for drawing and for taps");
    }
};

}  // namespace stage
