/*
 * Builds one run's systems inside the App's scene and passes frames on to its loop. The
 * constructor links renderer and input both ways: input asks the renderer to pump SDL's queue, and
 * the renderer hands each event back through a sink. Step and Run both see to the optional input
 * source before they start a frame.
 */
#include "engine/app/Platform.h"

#include "engine/audio/Audio.h"
#include "engine/input/Input.h"
#include "engine/render/Renderer.h"
#include "engine/ui/EventSystem.h"

namespace stage {

namespace {

AppConfig FrameLoopOf(const PlatformDef& def) {
    return {.Headless = def.Display == PlatformDisplay::Headless,
            .FixedDelta = def.FixedDelta,
            .MaxFrames = def.MaxFrames,
            .Seed = def.Seed};
}

}  // namespace

// Only MakeInput is moved out of `def`; the body still reads the other fields.
Platform::Platform(PlatformDef def)
    : _app(FrameLoopOf(def)), _teardown(def.Teardown), _makeInput(std::move(def.MakeInput)) {
    Scene& scene = _app.GetScene();
    _renderer = &scene.AddSystem<Renderer>(
        scene, RendererDef{.Headless = def.Display == PlatformDisplay::Headless,
                           .Width = def.Width,
                           .Height = def.Height,
                           .Title = def.Title,
                           .MinAspect = def.MinAspect,
                           .MaxAspect = def.MaxAspect,
                           .Portrait = def.Portrait,
                           .Kind = def.Renderer,
                           .Fullscreen = def.Fullscreen});

    // The renderer owns SDL's event queue; the input layer drains it first in every frame, so
    // that a touch reaches the frame it happened before, whatever the order of the systems.
    _input = &scene.AddSystem<Input>(scene);
    // The renderer's own size, not the one in `def`: a window may have been shrunk to fit the
    // screen.
    _input->SetScreenSize(_renderer->ScreenSize());
    _input->SetEventPump([renderer = _renderer] { renderer->PumpEvents(); });
    _renderer->AddEventSink([input = _input](const SDL_Event& event) { input->OnSdlEvent(event); });

    // Taps reach the UI's buttons, sliders and drag receivers.
    _events = &EventSystem::Of(scene);

    switch (def.Audio) {
        case PlatformAudio::Device:
            _audio = &scene.AddSystem<Audio>(
                scene, AudioDef{.Output = AudioOutput::Device, .DeviceName = def.AudioDevice});
            break;
        case PlatformAudio::Loopback:
            _audio = &scene.AddSystem<Audio>(scene, AudioDef{.Output = AudioOutput::Loopback});
            break;
        case PlatformAudio::None:
            // `_audio` stays null, so its users check it first.
            break;
    }
}

Platform::~Platform() {
    // This body runs before `_app` is destroyed, so the systems are still alive to be told how to
    // close.
    if (_teardown != PlatformTeardown::ProcessExit) return;
    _renderer->LeaveToProcessExit();
    if (_audio) _audio->LeaveToProcessExit();
}

bool Platform::Headless() const {
    return _renderer->Headless();
}

void Platform::MakeInputOnce() {
    if (!_makeInput) return;
    // Moved out and cleared before the call, so that a frame run from inside the factory cannot
    // make a second source. The explicit null matters: a moved-from std::function may still hold
    // something.
    auto make = std::move(_makeInput);
    _makeInput = nullptr;
    _input->SetSource(make(*this));
}

void Platform::Step() {
    MakeInputOnce();
    _app.Step();
}

int Platform::Run() {
    MakeInputOnce();
    return _app.Run();
}

}  // namespace stage
