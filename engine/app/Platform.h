#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/app/App.h"
#include "engine/render/RenderModes.h"

namespace stage {

class Audio;
class EventSystem;
class Input;
class InputSource;
class Platform;
class Renderer;

enum class PlatformDisplay {
    // A window of the given size (shrunk to fit the screen), on the wall clock unless a fixed
    // delta is given, paced to 60 frames per second.
    Window,
    // SDL's offscreen target and software renderer: the same pixels, drawn only for a
    // screenshot; frames run back to back on a fixed delta.
    Headless,
};

enum class PlatformAudio {
    // The sound card, or whatever OpenAL Soft's configuration names (null, wave).
    Device,
    // No device: the mix is rendered into memory on request (tests that listen).
    Loopback,
    // No audio system at all: sources stay silent and say so once.
    None,
};

// What the platform's end closes.
enum class PlatformTeardown {
    // Everything, in order: the program goes on after the platform (tests, tools, benchmarks
    // that open several).
    Whole,
    // The process ends right after the platform (the game): the scene's objects and systems
    // are still taken down in order, so that what must be complete is (the store, the
    // transcript, an audio file being written), but the window, the display connection and the
    // audio device are left for the OS to take back at exit, instead of waiting on the display's
    // answers and the audio mixer's thread (about 20 ms together).
    ProcessExit,
};

struct PlatformDef {
    PlatformDisplay Display = PlatformDisplay::Window;
    // The window's or the offscreen target's size in pixels.
    int Width = 1920;
    int Height = 1080;
    std::string Title = "stage";
    // The shapes (width / height) the program is laid out for; 0: any. A window outside them
    // shows the view whole at the nearest shape, with black bars (RendererDef).
    float MinAspect = 0;
    float MaxAspect = 0;
    // A window taller than wide: the world in a band, the UI over the whole window (RendererDef).
    PortraitView Portrait = {};
    // Which renderer draws a window; by default the machine decides (see RendererKind).
    RendererKind Renderer = RendererKind::ByMachine;
    // A window that covers the display (Width and Height: its size out of full screen).
    bool Fullscreen = false;
    // Seconds per frame; 0: the wall clock in a window, 1/60 s headless.
    double FixedDelta = 0;
    // Stop after this many frames; -1: run until something asks to quit.
    int64_t MaxFrames = -1;
    uint64_t Seed = 1;
    PlatformAudio Audio = PlatformAudio::Device;
    // The OpenAL device to open (PlatformAudio::Device); empty: the default one.
    std::string AudioDevice = {};
    PlatformTeardown Teardown = PlatformTeardown::Whole;
    // Input besides the window's own touches, mouse and keys (a scripted input, a player of
    // its own): made once, just before the first frame, so that it may rely on everything the
    // program added to the scene after the platform (a transcript it follows, the renderer it
    // takes screenshots with). Empty: the devices only.
    std::function<std::unique_ptr<InputSource>(Platform& platform)> MakeInput = {};
};

// The engine's systems wired for one run, in one call: the renderer (window or offscreen),
// the input layer fed from the renderer's SDL event queue (drained first in every Input phase)
// and from an optional source, the UI event system, the audio, and the frame loop that drives
// them. The game, its whole-game tests and its benchmarks set the platform up through this, so
// that what they run is what a player runs.
//
// The systems are added to the scene in the order the frame needs them: renderer, input, UI
// events, audio; whatever the program adds afterwards runs after them in every phase.
class Platform {
public:
    explicit Platform(PlatformDef def = {});
    ~Platform();
    Platform(const Platform&) = delete;
    Platform& operator=(const Platform&) = delete;

    Scene& GetScene() { return _app.GetScene(); }
    App& GetApp() { return _app; }
    Renderer& GetRenderer() { return *_renderer; }
    Input& GetInput() { return *_input; }
    EventSystem& GetEventSystem() { return *_events; }
    // None with PlatformAudio::None.
    Audio* GetAudio() { return _audio; }
    // True also for a window asked for and not opened (the renderer said why on the log).
    bool Headless() const;

    // Runs one frame.
    void Step();
    // Runs frames until the scene asks to quit, the frame limit is reached or a signal arrives.
    // Returns the process exit status.
    int Run();
    int64_t FramesRun() const { return _app.FramesRun(); }

private:
    void MakeInputOnce();

    App _app;
    PlatformTeardown _teardown = PlatformTeardown::Whole;
    std::function<std::unique_ptr<InputSource>(Platform& platform)> _makeInput;
    Renderer* _renderer = nullptr;
    Input* _input = nullptr;
    EventSystem* _events = nullptr;
    Audio* _audio = nullptr;
};

}  // namespace stage
