#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Scene.h"
#include "engine/render/Rect.h"
#include "engine/render/RenderModes.h"

union SDL_Event;

namespace stage {

class Camera;
class CameraRigDirector;
class Painter;

struct RendererDef {
    // Draw into memory with SDL's software renderer instead of a window.
    bool Headless = false;
    // The window's (or the target's) size in pixels.
    int Width = 1920;
    int Height = 1080;
    std::string Title = "novels";
    // The shapes (width / height) the program is laid out for; 0: any. A window outside the
    // range shows the view at the nearest shape of it, whole and centred, with black bars
    // beside it (pillarbox) or above and below it (letterbox), rather than cropping it.
    float MinAspect = 0;
    float MaxAspect = 0;
    // A window taller than wide: a band of the world under a UI that takes the whole window.
    PortraitView Portrait = {};
    RendererKind Kind = RendererKind::ByMachine;
    // Whole: every frame is drawn in full, for comparing with drawing what changed.
    Redraw RedrawFrames = Redraw::Changed;
    // A window that covers the whole display (no effect headless); Width and Height are then
    // its size for when it leaves full screen.
    bool Fullscreen = false;
};

// Draws the scene: the world through the main camera, then the UI canvases in hierarchy order.
// A frame is drawn (and, in a window, presented) in the Render phase only when the scene's
// visual version changed since the last one; a headless renderer draws only for a screenshot.
// Camera rigs are applied in the Render phase whether or not anything is drawn, so that screen
// and world conversions never depend on drawing.
//
// In a window it also pumps SDL's event queue in the Input phase and hands each event to the
// registered sinks (the input layer), closes the run on a quit event and follows resizes.
// If the window cannot be made it says so on stderr and carries on headless.
class Renderer : public System {
public:
    Renderer(Scene& scene, RendererDef def = {});
    ~Renderer() override;
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Why no window can be opened here (no display, no video driver), or empty when one can.
    // Lets a program decide on a headless run before it builds its scene.
    static std::string DisplayProblem();

    // For a program whose text fields take plain keys (numbers, names typed as they are): the
    // X input method starts without its table of compose sequences (dead keys, the Compose
    // key), which it otherwise reads from thousands of lines at every start (about 10 ms).
    // A table the player names (XCOMPOSEFILE, ~/.XCompose) is still read. Call it before the
    // display is first opened.
    static void WithoutComposeSequences();

    // The scene's renderer, or null when it has none (unit tests of logic).
    static Renderer* Of(Scene& scene);
    // The screen size of the scene's renderer, or the UI reference size (1920x1080) without one,
    // so that layout and hit testing work the same with or without drawing.
    static Vec2 ScreenSizeOf(Scene& scene);
    // The part of the screen the scene is shown in, in window pixels with the origin at the
    // bottom left: the whole window when its shape is within the renderer's range, else the
    // largest centred rect of the nearest shape in it. Cameras and UI canvases lay out in it;
    // outside it the renderer draws black. Without a renderer: the UI reference size. A window
    // taller than wide with a PortraitView is its own view, the UI's (see WorldRectOf).
    static Rect ViewRectOf(Scene& scene);
    // The part of the screen the world is drawn in: the view rect, except in a portrait window
    // with a PortraitView, where it is the band of the world's shape across the window's width.
    // Cameras lay out in it.
    static Rect WorldRectOf(Scene& scene);

    bool Headless() const { return _headless; }
    Vec2 ScreenSize() const { return {float(_width), float(_height)}; }
    int ScreenWidth() const { return _width; }
    int ScreenHeight() const { return _height; }
    Rect ViewRect() const;
    Rect WorldRect() const;
    // Whether the window is shown for portrait: taller than wide, with a PortraitView.
    bool PortraitShown() const;
    // Changes the window's or the target's size; the UI lays itself out again.
    void Resize(int width, int height);

    // A window covering the whole display, or back to its own size. Headless there is no
    // window: nothing changes and IsFullscreen stays false.
    bool IsFullscreen() const;
    void SetFullscreen(bool fullscreen);
    // The window's size out of full screen, in the window system's units (what a new window is
    // opened with to look the same); the target's size headless.
    int WindowedWidth() const { return _windowedWidth; }
    int WindowedHeight() const { return _windowedHeight; }

    // Writes the screen as an 8-bit RGB PNG, not interlaced, at the screen's size. Draws a fresh
    // frame first when the last one drawn is out of date. Returns false (and logs why) when the
    // file cannot be written.
    bool SaveScreenshot(const std::filesystem::path& png);
    // The screen as a screenshot would hold it (drawn afresh when out of date, in the same way),
    // hashed instead of encoded: HashPixels of its 8-bit R, G, B bytes in rows from the top. A
    // run that must show it reached a frame pays for no picture. None (logged) when there is
    // nothing to read.
    std::optional<uint64_t> FrameHash();
    // FNV-1a (64 bits) over `bytes` taken eight at a time as little-endian words, the last few
    // one by one: a screen's worth in about a millisecond. `hash` carries on from the hash of
    // bytes before these, when they came in whole words.
    static constexpr uint64_t kHashStart = 0xCBF29CE484222325ull;
    static uint64_t HashPixels(std::span<const uint8_t> bytes, uint64_t hash = kHashStart);

    // Draws a frame now, changed or not (and presents it in a window): in full, or only where it
    // differs from the last frame drawn. For tests and benchmarks; the frame loop draws by
    // itself when something changed.
    void DrawFrame(Redraw how = Redraw::Whole);
    // The pixels the last frame drawn was drawn again on (the whole screen for a full redraw).
    uint64_t LastRedrawnArea() const;

    // Receivers of SDL events (the input layer). The renderer owns SDL's video and event
    // subsystems, so it is the one that drains the queue.
    using EventSink = std::function<void(const SDL_Event&)>;
    using SinkId = int;
    SinkId AddEventSink(EventSink sink);
    void RemoveEventSink(SinkId id);
    // Drains SDL's queue into the sinks. Runs in the Input phase; an input system that runs
    // before the renderer in that phase may call it first, and a second call finds nothing.
    void PumpEvents();

    // The process ends right after this renderer: its destructor leaves the window, its
    // renderer and the display connection to the OS, which takes them back at once, rather than
    // closing them one by one and waiting for the display's answers.
    void LeaveToProcessExit();

    // Counts of work done, for tests and benchmarks.
    uint64_t FramesDrawn() const { return _framesDrawn; }
    uint64_t FramesPresented() const { return _framesPresented; }

    // The camera the world is drawn through this frame (see Camera::Main).
    Camera* MainCamera() const;

    // How the UI is drawn over the world. Rendering does not depend on the UI module: the UI
    // installs its drawing here when its first canvas wakes.
    using OverlayDraw = void (*)(Scene& scene, Painter& painter);
    static void SetUIDraw(OverlayDraw draw);

    void OnPhase(FramePhase phase) override;

    // The SDL side, private to Renderer.cpp.
    struct Backend;

private:
    void UpdateCameras();
    void Draw(Redraw how);
    // Takes the window's drawable size (and its own size, out of full screen) as it is now.
    void SyncWindowSize();
    // The screen as 8-bit RGB rows from the top, drawn first if stale (and then presented in a
    // window); false, logged as about `what`, when it cannot be read.
    bool ReadScreen(std::vector<uint8_t>& rgb, std::string_view what);
    bool Stale() const { return _drawnVersion != _scene.VisualVersion() || _framesDrawn == 0; }

    Scene& _scene;
    std::unique_ptr<Backend> _backend;
    std::vector<std::pair<SinkId, EventSink>> _sinks;
    SinkId _nextSink = 1;
    int _width = 0, _height = 0;
    float _minAspect = 0, _maxAspect = 0;
    PortraitView _portrait;
    int _windowedWidth = 0, _windowedHeight = 0;
    bool _headless = true;
    Redraw _redraw = Redraw::Changed;
    uint64_t _drawnVersion = 0;
    uint64_t _camerasVersion = 0;
    std::unique_ptr<CameraRigDirector> _rigs;
    uint64_t _framesDrawn = 0;
    uint64_t _framesPresented = 0;
};

}  // namespace stage
