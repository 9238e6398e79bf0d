#include "engine/app/App.h"

#include <chrono>
#include <csignal>
#include <thread>

namespace stage {

namespace {

volatile std::sig_atomic_t stopSignal = 0;

extern "C" void OnStopSignal(int) {
    stopSignal = 1;
}

double WallSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

App::App(AppConfig config) : _config(config) {
    if (_config.Headless && _config.FixedDelta <= 0) _config.FixedDelta = 1.0 / kFrameRate;
    STAGE_ASSERT(_config.FixedDelta >= 0, "AppConfig.FixedDelta is negative: ", _config.FixedDelta);
    _scene = std::make_unique<Scene>(SceneSettings{.Seed = _config.Seed});
    _frameWait = [](double seconds) {
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    };
    stopSignal = 0;
    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);
}

App::~App() {
    _scene.reset();
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
}

void App::Step() {
    if (_config.FixedDelta > 0) {
        _scene->Frame(_config.FixedDelta, _config.FixedDelta);
    } else {
        double now = WallSeconds();
        double real = _lastWallTime < 0 ? 0 : now - _lastWallTime;
        _lastWallTime = now;
        _scene->Frame(std::min(real, kMaxWallDelta), real);
    }
    ++_frames;
}

int App::Run() {
    while (true) {
        if (stopSignal) _scene->Quit();
        if (_scene->QuitRequested()) break;
        if (_config.MaxFrames >= 0 && _frames >= _config.MaxFrames) break;
        Step();

        if (_config.Headless) continue;
        // Pace a windowed run to the frame rate; a late frame starts the next one at once.
        double now = WallSeconds();
        if (_nextFrameTime <= 0 || now - _nextFrameTime > 1) _nextFrameTime = now;
        _nextFrameTime += 1.0 / kFrameRate;
        if (_nextFrameTime > now) _frameWait(_nextFrameTime - now);
    }
    return 0;
}

}  // namespace stage
