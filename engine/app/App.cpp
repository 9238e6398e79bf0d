/*
 * Runs a scene frame by frame until it asks to quit, the frame limit is reached or a stop signal
 * arrives. App::Run takes either a fast-forward frame, with no wait after it, or a normal Step,
 * which a windowed run follows with a pacing wait. Both let the frame clock replace the delta
 * before the scene gets it. The signal handler only sets a flag that Run polls between frames, so
 * the frame under way finishes first. InstallStopSignals has to come before the App is constructed
 * for a signal during boot to count.
 */
#include "engine/app/App.h"

#include <signal.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>

namespace stage {

namespace {

volatile std::sig_atomic_t stopSignal = 0;
bool installedForProcess = false;

extern "C" void OnStopSignal(int) {
    stopSignal = 1;
}

void SetStopHandlers(void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets restartable system calls resume after the handler instead of failing with
    // EINTR.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

// The test hook STAGE_TEST_RAISE=SIGNAL@POINT, read once by InstallStopSignals.
struct TestRaise {
    int Signal = 0;
    std::string Point;
};
TestRaise testRaise;

void RaiseForTest(std::string_view point) {
    if (testRaise.Signal != 0 && testRaise.Point == point) std::raise(testRaise.Signal);
}

double WallSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

void InstallStopSignals() {
    // Must precede the "start" raise below, which would otherwise meet the default action and end
    // the process.
    SetStopHandlers(OnStopSignal);
    installedForProcess = true;
    if (const char* hook = std::getenv("STAGE_TEST_RAISE")) {
        const std::string_view text = hook;
        const size_t at = text.find('@');
        // "TERM@start" splits into TERM and start. Without an '@' the whole text is the name and
        // Point stays empty, matching no raise point here.
        const std::string_view name = text.substr(0, at);
        testRaise.Signal = name == "TERM" ? SIGTERM : name == "INT" ? SIGINT : 0;
        if (at != std::string_view::npos) testRaise.Point = std::string(text.substr(at + 1));
    }
    RaiseForTest("start");
}

bool StopSignalled() {
    return stopSignal != 0;
}

App::App(AppConfig config) : _config(config) {
    // Headless runs are not paced, so they need a fixed step; this also replaces a negative one
    // before the assertion sees it.
    if (_config.Headless && _config.FixedDelta <= 0) _config.FixedDelta = 1.0 / kFrameRate;
    STAGE_ASSERT(std::isfinite(_config.FixedDelta) && _config.FixedDelta >= 0,
                 "AppConfig.FixedDelta must be a finite number of seconds, 0 or more (0: the wall "
                 "clock), got ",
                 _config.FixedDelta);
    _scene = std::make_unique<Scene>(SceneSettings{.Seed = _config.Seed});
    _frameWait = [](double seconds) {
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    };
    // A signal that came while the program booted is kept: the run stops before its first
    // frame.
    if (!installedForProcess) {
        stopSignal = 0;
        SetStopHandlers(OnStopSignal);
        _ownsStopSignals = true;
    }
}

App::~App() {
    // The scene goes while the handlers are still in place, so a signal during its teardown sets
    // the flag rather than killing the process.
    _scene.reset();
    if (_ownsStopSignals) SetStopHandlers(SIG_DFL);
    RaiseForTest("teardown");
}

void App::Step() {
    FrameDelta delta{_config.FixedDelta, _config.FixedDelta};
    if (_config.FixedDelta <= 0) {
        double now = WallSeconds();
        // A negative last time means no frame has been timed yet, so the delta is 0.
        double real = _lastWallTime < 0 ? 0 : now - _lastWallTime;
        _lastWallTime = now;
        delta = {std::min(real, kMaxWallDelta), real};
    }
    if (_frameClock) delta = _frameClock(delta);
    _scene->Frame(delta.Unscaled, delta.Real);
    ++_frames;
}

void App::StepFastForward() {
    const double step = _config.FixedDelta > 0 ? _config.FixedDelta : 1.0 / kFrameRate;
    const bool shown = WallSeconds() >= _nextShownTime;
    FrameDelta delta{step, step};
    if (_frameClock) delta = _frameClock(delta);
    _scene->SetFrameShown(shown);
    _scene->Frame(delta.Unscaled, delta.Real);
    _scene->SetFrameShown(true);
    ++_frames;
    // The wall clock takes over from here when fast-forward ends, and paces afresh.
    const double now = WallSeconds();
    // Otherwise the next Step would count the time spent fast-forwarding as its own delta.
    _lastWallTime = now;
    _nextFrameTime = 0;
    if (shown) _nextShownTime = now + 1.0 / kFrameRate;
}

int App::Run() {
    while (true) {
        if (stopSignal) _scene->Quit();
        if (_scene->QuitRequested()) break;
        if (_config.MaxFrames >= 0 && _frames >= _config.MaxFrames) break;
        if (!_config.Headless && _fastForward && _fastForward()) {
            StepFastForward();
            continue;
        }
        _nextShownTime = 0;
        Step();

        if (_config.Headless) continue;
        // Pace a windowed run to the frame rate; a late frame starts the next one at once.
        double now = WallSeconds();
        // More than a second behind, the schedule restarts from now; a smaller lag is caught up by
        // frames without a wait.
        if (_nextFrameTime <= 0 || now - _nextFrameTime > 1) _nextFrameTime = now;
        _nextFrameTime += 1.0 / kFrameRate;
        if (_nextFrameTime > now) _frameWait(_nextFrameTime - now);
    }
    return 0;
}

}  // namespace stage
