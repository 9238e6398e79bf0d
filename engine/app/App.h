#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "engine/core/Scene.h"

namespace stage {

struct AppConfig {
    // No window; the clock is driven by FixedDelta (1/60 s when none is given).
    bool Headless = false;
    // Seconds per frame. 0: the wall clock (windowed runs), each delta capped at 1/3 s so that
    // a stall does not make the game jump.
    double FixedDelta = 0;
    // Stop after this many frames; -1: run until something asks to quit.
    int64_t MaxFrames = -1;
    uint64_t Seed = 1;
};

// SIGINT and SIGTERM ask the run to stop: App::Run ends before its next frame (or before its
// first) and returns 0. The program calls this first thing in main, so that a signal at any
// point of its life, while it boots or while it tears down, ends it as cleanly; the handling then
// stays until the process exits. An App made without it installs the handling for its own life.
//
// A test makes the timing deterministic with STAGE_TEST_RAISE=SIGNAL@POINT (TERM or INT, at
// `start`: within this call, or `teardown`: at the end of ~App), which raises the signal there.
void InstallStopSignals();
// Whether a stop signal has arrived since the handling was installed.
bool StopSignalled();

// The two clocks of one frame: the game's delta before the time scale, and the real time that
// passed (the same in a fixed-delta run; in a window the game's is capped, the real one is not).
struct FrameDelta {
    double Unscaled = 0;
    double Real = 0;
};

// Runs the frame loop over one scene: the clock, the frame's phases, pacing to 60 frames per
// second in a window, and a clean stop on quit, on the frame limit or on SIGINT/SIGTERM.
class App {
public:
    explicit App(AppConfig config = {});
    ~App();

    Scene& GetScene() { return *_scene; }
    const AppConfig& Config() const { return _config; }

    // Runs one frame.
    void Step();
    // Runs frames until the scene asks to quit, the frame limit is reached or a signal arrives.
    // Returns the process exit status.
    int Run();
    int64_t FramesRun() const { return _frames; }

    // How a windowed run waits for the next frame time; a renderer may replace it with a wait
    // that also wakes on input.
    using FrameWait = std::function<void(double seconds)>;
    void SetFrameWait(FrameWait wait) { _frameWait = std::move(wait); }

    // Hears each frame's delta, as the loop measured it, before the frame runs, and returns the
    // delta the frame runs with: a recording of a session writes it down and gives it back, a
    // replay gives back the recorded one instead. Empty: the measured delta.
    using FrameClock = std::function<FrameDelta(FrameDelta measured)>;
    void SetFrameClock(FrameClock clock) { _frameClock = std::move(clock); }

    // Fast-forward: asked before every frame of a windowed run. While it answers yes, frames run
    // back to back on the fixed step (the run's fixed delta, else 1/kFrameRate), the game's and
    // the real clock both advancing by it, so that the game lives exactly the frames it would
    // live headless, only sooner; a frame is shown at most once per 1/kFrameRate of wall time
    // (counted from the end of the last shown frame, so that drawing never starves the logic),
    // the others run with Scene::FrameShown() false. Headless runs are not asked: their frames
    // already run back to back and nothing is shown. Empty: never.
    using FastForward = std::function<bool()>;
    void SetFastForward(FastForward wanted) { _fastForward = std::move(wanted); }

    static constexpr double kFrameRate = 60;
    static constexpr double kMaxWallDelta = 1.0 / 3.0;

private:
    void StepFastForward();

    AppConfig _config;
    std::unique_ptr<Scene> _scene;
    FrameWait _frameWait;
    FrameClock _frameClock;
    FastForward _fastForward;
    int64_t _frames = 0;
    double _lastWallTime = -1;
    double _nextFrameTime = 0;
    // Fast-forward: the wall time from which the next frame is shown; 0 while not fast-forwarding.
    double _nextShownTime = 0;
    // Whether this App installed the signal handling (no InstallStopSignals before it), and so
    // takes it down again.
    bool _ownsStopSignals = false;
};

}  // namespace stage
