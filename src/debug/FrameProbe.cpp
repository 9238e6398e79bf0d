/*
 * Times each frame between two phases and keeps the results in a ring. OnPhase reads the clock at
 * Input and again at Render, then adds a sample stamped with the scene's unscaled time, and Over
 * walks back from the newest sample to sum up the window. Durations and end times thus come from
 * different clocks and must not be compared with each other.
 */
#include "debug/FrameProbe.h"

#include <algorithm>
#include <chrono>

#include "engine/render/Renderer.h"

void FrameStats::Add(double endTime, double workSeconds, bool drawn) {
    _samples[_next] = {endTime, workSeconds, drawn};
    _next = (_next + 1) % Capacity;
    _count = std::min(_count + 1, Capacity);
}

FrameStats::Summary FrameStats::Over(double now) const {
    Summary summary;
    double total = 0;
    // Newest first, until a frame ended before the window.
    for (size_t i = 0; i < _count; ++i) {
        // _next is the slot to be written next, so the newest sample lies one before it. Adding
        // Capacity first keeps the unsigned index from going below zero: with _next and i both 0
        // this is slot 1023.
        const Sample& sample = _samples[(_next + Capacity - 1 - i) % Capacity];
        // Stopping here relies on end times that do not decrease from one Add to the next. For a
        // now of 10.0, a frame that ended at 9.0 is already outside.
        if (sample.End <= now - Window) break;
        if (sample.End > now) continue;
        ++summary.Frames;
        total += sample.Work;
        summary.WorstSeconds = std::max(summary.WorstSeconds, sample.Work);
        if (sample.Drawn) ++summary.Drawn;
    }
    if (summary.Frames > 0) summary.MeanSeconds = total / summary.Frames;
    return summary;
}

double FrameProbe::WallClock() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

FrameProbe::FrameProbe(stage::Scene& scene, Clock clock) : _scene(scene), _clock(clock) {}

double FrameProbe::Now() const {
    return _scene.GetTime().UnscaledTimeExact();
}

FrameProbe& FrameProbe::Of(stage::Scene& scene) {
    if (FrameProbe* probe = scene.GetSystem<FrameProbe>()) return *probe;
    return scene.AddSystem<FrameProbe>(scene);
}

void FrameProbe::OnPhase(stage::FramePhase phase) {
    if (phase == stage::FramePhase::Input) {
        _frameStart = _clock();
        return;
    }
    // A negative start means no Input phase came since the last sample, so there is nothing to
    // measure.
    if (phase != stage::FramePhase::Render || _frameStart < 0) return;
    const double end = _clock();
    const stage::Renderer* renderer = stage::Renderer::Of(_scene);
    const uint64_t drawn = renderer ? renderer->FramesDrawn() : 0;
    _stats.Add(Now(), end - _frameStart, drawn != _drawnBefore);
    _drawnBefore = drawn;
    _frameStart = -1;
}
