/*
 * Advances a scene's clocks once per BeginFrame; a new time scale takes effect with the next
 * frame's delta and leaves elapsed time as it was.
 */
#include "engine/core/Time.h"

#include <cmath>

#include "engine/core/Log.h"

namespace stage {

void Time::SetTimeScale(float scale) {
    STAGE_ASSERT(scale >= 0 && std::isfinite(scale), "Time::SetTimeScale was given ", scale,
                 "; the time scale must be finite and >= 0");
    _timeScale = scale;
}

void Time::BeginFrame(double unscaledDelta, double realDelta) {
    STAGE_ASSERT(unscaledDelta >= 0 && realDelta >= 0,
                 "Time::BeginFrame was given a negative delta");
    ++_frameCount;
    _unscaledDelta = unscaledDelta;
    // At scale 0.5 a delta of 0.02 becomes 0.01; at 0 scaled time stands still.
    _delta = unscaledDelta * _timeScale;
    _unscaledTime += unscaledDelta;
    _time += _delta;
    _realTime += realDelta;
}

}  // namespace stage
