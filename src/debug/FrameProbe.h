#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/core/Scene.h"

namespace stage {
class Renderer;
}

// What the frames of the last second cost: the mean and the worst time a frame's work took,
// and how many frames were drawn. Frames are added as they end, with the clock's time at their
// end; a summary looks back one second from a given time. The last Capacity frames are kept
// (more than a second's worth at any rate the game runs at), in a ring, so adding allocates
// nothing.
class FrameStats {
public:
    static constexpr size_t Capacity = 1024;
    static constexpr double Window = 1.0;

    struct Summary {
        // Frames that ended within the window.
        int Frames = 0;
        double MeanSeconds = 0;
        double WorstSeconds = 0;
        // Frames drawn within the window.
        int Drawn = 0;
    };

    void Add(double endTime, double workSeconds, bool drawn);
    // The frames that ended after `now` - Window, up to `now`.
    Summary Over(double now) const;

private:
    struct Sample {
        double End = 0;
        double Work = 0;
        bool Drawn = false;
    };
    std::array<Sample, Capacity> _samples{};
    size_t _next = 0;
    size_t _count = 0;
};

// Times the work of every frame of a scene on the wall clock, from its input phase to the end of
// its drawing (the wait for the next frame time is not counted), and notes whether it was
// drawn. It is added after the platform's systems, so the time it sees starts once the input has
// been read. Frames are placed on the scene's unscaled clock, so "the last second" is a second of
// the game's own time: the same as the wall clock's in a window, and a second of frames in a
// headless run, whose frames follow each other without waiting. The figures are for a person to
// read; nothing in the game depends on them.
class FrameProbe : public stage::System {
public:
    using Clock = double (*)();
    // The steady clock, in seconds.
    static double WallClock();

    explicit FrameProbe(stage::Scene& scene, Clock clock = &WallClock);

    // The scene's probe, added on first use.
    static FrameProbe& Of(stage::Scene& scene);

    // The scene's unscaled time, on which frames are placed.
    double Now() const;
    const FrameStats& Stats() const { return _stats; }

    void OnPhase(stage::FramePhase phase) override;

private:
    stage::Scene& _scene;
    Clock _clock;
    FrameStats _stats;
    double _frameStart = -1;
    uint64_t _drawnBefore = 0;
};
