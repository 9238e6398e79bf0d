#pragma once

#include <cstdint>

#include "engine/data/Enum.h"

namespace stage {

// Easing curves: progress 0..1 in, eased progress out (0 at 0, 1 at 1; Back overshoots).
enum class Ease : uint8_t {
    Linear,
    InQuad,
    OutQuad,  // the default: quick start, gentle stop
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InSine,
    OutSine,
    InOutSine,
    InBack,
    OutBack,
};

STAGE_ENUM(Ease, Linear, InQuad, OutQuad, InOutQuad, InCubic, OutCubic, InOutCubic, InSine, OutSine,
           InOutSine, InBack, OutBack)

float Evaluate(Ease ease, float t);

}  // namespace stage
