#pragma once

#include <cstdint>

namespace stage {

// The clock of one scene. Scaled time drives gameplay and routine waits; unscaled time ignores
// the time scale; real time is the wall clock in a windowed run and, in a fixed-delta run,
// advances by the fixed delta each frame so that such a run is deterministic.
class Time {
public:
    float DeltaTime() const { return float(_delta); }
    float UnscaledDeltaTime() const { return float(_unscaledDelta); }
    float TimeSinceStart() const { return float(_time); }
    float UnscaledTime() const { return float(_unscaledTime); }
    float RealtimeSinceStartup() const { return float(_realTime); }
    float TimeScale() const { return _timeScale; }
    uint64_t FrameCount() const { return _frameCount; }

    // Exact values for comparisons that must not drift over a long run.
    double TimeExact() const { return _time; }
    double UnscaledTimeExact() const { return _unscaledTime; }
    double RealtimeExact() const { return _realTime; }

    void SetTimeScale(float scale);

    // Starts a new frame. `unscaledDelta` is the frame's game delta before scaling, `realDelta`
    // the real time that passed (the same value in a fixed-delta run).
    void BeginFrame(double unscaledDelta, double realDelta);

private:
    double _delta = 0, _unscaledDelta = 0;
    double _time = 0, _unscaledTime = 0, _realTime = 0;
    float _timeScale = 1;
    uint64_t _frameCount = 0;
};

}  // namespace stage
