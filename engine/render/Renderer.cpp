#include "engine/render/Renderer.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <span>
#include <unordered_map>
#include <utility>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Camera.h"
#include "engine/render/CameraRig.h"
#include "engine/render/Compositor.h"
#include "engine/render/Font.h"
#include "engine/render/Painter.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteDisplay.h"
#include "engine/render/TextLayout.h"
#include "engine/render/TextureCache.h"
#include "engine/render/X11Window.h"

namespace stage {

// Named, not anonymous: Renderer::Backend, declared in the header, holds a map keyed by it.
namespace renderdetail {
struct GlyphKey {
    uint64_t Font;
    int Size;
    char32_t Codepoint;
    bool operator==(const GlyphKey&) const = default;
};

struct GlyphKeyHash {
    size_t operator()(const GlyphKey& key) const noexcept {
        uint64_t h = key.Font * 0x9E3779B97F4A7C15ull;
        h ^= (uint64_t(uint32_t(key.Size)) << 32 | key.Codepoint) + 0x7F4A7C159E3779B9ull +
             (h << 6) + (h >> 2);
        return size_t(h);
    }
};
}  // namespace renderdetail
using renderdetail::GlyphKey;
using renderdetail::GlyphKeyHash;

namespace {

Renderer::OverlayDraw uiDraw = nullptr;

Uint8 Channel(float value) {
    return Uint8(std::lround(Clamp01(value) * 255));
}

void CollectDisplays(SceneObject& object, std::vector<SpriteDisplay*>& out) {
    if (!object.ActiveInHierarchy()) return;
    if (SpriteDisplay* display = object.Get<SpriteDisplay>();
        display && display->IsActiveAndEnabled())
        out.push_back(display);
    for (Transform* child : object.GetTransform().Children())
        CollectDisplays(child->Object(), out);
}

// With the video subsystem started: why its driver cannot show a window, or empty. SDL falls
// back to its offscreen driver when no display answers; a window there is seen by nobody, unless
// SDL_VIDEODRIVER asked for that driver (as tests do).
std::string VideoProblem() {
    const char* driver = SDL_GetCurrentVideoDriver();
    std::string name = driver ? driver : "";
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    bool requested = asked && name == asked;
    if ((name == "offscreen" || name == "dummy") && !requested)
        return "no display answered; SDL fell back to its " + name + " driver";
    if (SDL_GetNumVideoDisplays() < 1) return "the video driver reports no display";
    return {};
}

// Set when DisplayProblem found a display and left the video subsystem started for the
// renderer that follows: starting it again costs a connection to the display (tens of ms).
bool videoHeldByProbe = false;

bool NamesSoftwareGl(std::string_view name) {
    for (std::string_view soft : {"llvmpipe", "softpipe", "swrast"})
        if (name.find(soft) != std::string_view::npos) return true;
    return false;
}

// Why the only OpenGL this machine can give is a software one, or empty when a GPU may answer.
// Mesa draws in software where the environment asks it to, or where there is no GPU device.
std::string SoftwareOnlyGl() {
    if (const char* always = SDL_getenv("LIBGL_ALWAYS_SOFTWARE");
        always && *always && std::string_view(always) != "0")
        return "LIBGL_ALWAYS_SOFTWARE is set";
    if (const char* gallium = SDL_getenv("GALLIUM_DRIVER"); gallium && NamesSoftwareGl(gallium))
        return Str("GALLIUM_DRIVER is ", gallium);
#ifdef __linux__
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
        std::string name = entry.path().filename().string();
        if (name.starts_with("render") || name.starts_with("card")) return {};
    }
    return "there is no GPU device under /dev/dri";
#else
    return {};
#endif
}

// The OpenGL renderer's name behind an accelerated SDL renderer when it is a software one
// (Mesa's llvmpipe on an X server without a GPU), else empty.
std::string SoftwareGlBehind(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) != 0) return {};
    if (!std::string_view(info.name).starts_with("opengl")) return {};
    using GetString = const unsigned char* (*)(unsigned);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (!getString) return {};
    constexpr unsigned kGlRenderer = 0x1F01;
    const unsigned char* name = getString(kGlRenderer);
    if (!name) return {};
    std::string text(reinterpret_cast<const char*>(name));
    return NamesSoftwareGl(text) ? text : std::string();
}

void TellRendererOnce(std::string_view message) {
    static bool told = false;
    if (told) return;
    told = true;
    Log::Message(message);
}

}  // namespace

// The SDL side: a window and its renderer, or a software renderer drawing into a surface in
// memory, and the textures uploaded for sprites and glyphs.
struct Renderer::Backend : Painter {
    SDL_Window* Window = nullptr;
    SDL_Renderer* Target = nullptr;
    SDL_Surface* Surface = nullptr;  // headless only
    bool VideoStarted = false;
    int Height = 0;  // for turning bottom-left coordinates into SDL's
    std::unordered_map<uint64_t, SDL_Texture*> SpriteTextures;
    std::unordered_map<GlyphKey, SDL_Texture*, GlyphKeyHash> GlyphTextures;
    std::vector<SDL_Rect> Clips;
    std::vector<SpriteDisplay*> Displays;
    // A frame's draw calls are collected, then drawn where they changed.
    Compositor Composer;
    bool Software = true;
    // Renderer::LeaveToProcessExit.
    bool LeftToProcessExit = false;

    // Never destroyed: sprites and fonts cached in statics are freed at exit, after any
    // function-local static here would be, and they tell the live renderers.
    static std::vector<Backend*>& Live() {
        static auto* live = new std::vector<Backend*>();
        return *live;
    }

    Backend() { Live().push_back(this); }
    ~Backend() override {
        std::erase(Live(), this);
        if (!Window && LeftToProcessExit) {
            // Offscreen: the target, its surface and the textures are memory, which the OS takes
            // back at once. Never freed, so the leak checker sees them held.
            static auto* kept = new std::vector<void*>();
            kept->push_back(Target);
            kept->push_back(Surface);
            SpriteTextures.clear();
            GlyphTextures.clear();
            return;
        }
        if (Window && (x11::WindowLost() || LeftToProcessExit)) {
            // Taking down a renderer and a window whose X window or connection is gone makes SDL
            // wait for answers that never come; the process is ending, so they are left. A
            // process that ends anyway need not wait for the answers that do come.
            x11::Abandon(Target, Window);
            SpriteTextures.clear();
            GlyphTextures.clear();
            return;
        }
        DropTextures();
        Composer.Detach();
        if (Target) SDL_DestroyRenderer(Target);
        if (Surface) SDL_FreeSurface(Surface);
        x11::DestroyWindow(Window);
        if (VideoStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    void DropTextures() {
        for (auto& [serial, texture] : SpriteTextures)
            SDL_DestroyTexture(texture);
        for (auto& [key, texture] : GlyphTextures)
            SDL_DestroyTexture(texture);
        SpriteTextures.clear();
        GlyphTextures.clear();
        Composer.Invalidate();
    }

    void Forget(uint64_t serial) {
        if (auto found = SpriteTextures.find(serial); found != SpriteTextures.end()) {
            SDL_DestroyTexture(found->second);
            SpriteTextures.erase(found);
        }
        std::erase_if(GlyphTextures, [serial](const auto& entry) {
            if (entry.first.Font != serial) return false;
            SDL_DestroyTexture(entry.second);
            return true;
        });
        // A texture made later may take a freed one's address: nothing drawn may be trusted.
        Composer.Invalidate();
    }

    bool MakeOffscreen(int width, int height) {
        Composer.Detach();
        if (Target) SDL_DestroyRenderer(Target);
        if (Surface) SDL_FreeSurface(Surface);
        Target = nullptr;
        Surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
        if (Surface) Target = SDL_CreateSoftwareRenderer(Surface);
        Height = height;
        Software = true;
        if (Target) Composer.Attach(Target, nullptr, true, width, height, SDL_PIXELFORMAT_RGBA32);
        return Target != nullptr;
    }

    // After the window's renderer is made or its size changed.
    void AttachWindow(int width, int height) {
        Uint32 format = SDL_PIXELFORMAT_ARGB8888;
        if (Software)
            if (SDL_Surface* screen = SDL_GetWindowSurface(Window)) format = screen->format->format;
        Composer.Attach(Target, Window, Software, width, height, format);
    }

    // A draw call with the clip in force.
    DrawCommand Command() const {
        DrawCommand command;
        if (!Clips.empty()) {
            command.Clipped = true;
            command.Clip = Clips.back();
        }
        return command;
    }

    void SetTint(DrawCommand& command, Color color) {
        command.R = Channel(color.r);
        command.G = Channel(color.g);
        command.B = Channel(color.b);
        command.A = Channel(color.a);
    }

    SDL_FRect ToSdl(Rect r) const {
        return {r.x, float(Height) - r.y - r.height, r.width, r.height};
    }

    SDL_Texture* TextureOf(const Sprite& sprite) {
        auto [entry, added] = SpriteTextures.try_emplace(sprite.Serial(), nullptr);
        if (added) {
            entry->second = SDL_CreateTextureFromSurface(Target, sprite.Surface());
            if (entry->second) SDL_SetTextureBlendMode(entry->second, SDL_BLENDMODE_BLEND);
            // The texture holds the pixels now (a copy, in the software renderer too).
            if (entry->second) sprite.ReleasePixels();
        }
        return entry->second;
    }

    SDL_Texture* TextureOf(const Font& font, int size, char32_t codepoint,
                           const Font::Glyph& glyph) {
        auto [entry, added] = GlyphTextures.try_emplace({font.Serial(), size, codepoint}, nullptr);
        if (added) {
            entry->second = SDL_CreateTextureFromSurface(Target, glyph.Surface);
            if (entry->second) SDL_SetTextureBlendMode(entry->second, SDL_BLENDMODE_BLEND);
        }
        return entry->second;
    }

    void DrawSprite(const Sprite& sprite, Rect screen, Rect uv, Color tint, bool flipX) override {
        SDL_Texture* texture = TextureOf(sprite);
        if (!texture || screen.Empty() || tint.a <= 0) return;
        DrawCommand command = Command();
        SetTint(command, tint);
        float w = float(sprite.Width()), h = float(sprite.Height());
        // uv has its origin at the bottom left; the sprite's rows run from the top.
        command.Texture = texture;
        command.Source = {int(std::lround(uv.x * w)), int(std::lround((1 - uv.y - uv.height) * h)),
                          std::max(1, int(std::lround(uv.width * w))),
                          std::max(1, int(std::lround(uv.height * h)))};
        command.Target = ToSdl(screen);
        command.Ex = true;
        command.Flip = flipX ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE;
        Composer.Add(command);
    }

    void FillRect(Rect screen, Color color) override {
        if (screen.Empty() || color.a <= 0) return;
        DrawCommand command = Command();
        SetTint(command, color);
        command.Target = ToSdl(screen);
        Composer.Add(command);
    }

    void DrawText(const TextLayout& layout, Vec2 topLeft, float scale, Color color) override {
        Font* face = layout.GetSettings().Face;
        if (!face || color.a <= 0 || scale <= 0) return;
        int size = std::max(1, int(std::lround(layout.GetSettings().FontSize * scale)));
        // Glyph surfaces are a line high with the baseline at the font's ascent from the top;
        // the layout's ascent (at its own size) scaled puts it where the layout meant.
        float baselineShift = std::round(layout.Ascent() * scale - face->Ascent(size));
        const auto& codepoints = layout.Codepoints();
        const auto& pen = layout.PenX();
        const auto& lines = layout.Lines();
        for (size_t k = 0; k < lines.size(); ++k) {
            const TextLayout::Line& line = lines[k];
            float top = float(Height) - (topLeft.y - float(k) * layout.LineHeight() * scale) +
                        baselineShift;
            for (uint32_t i = line.First; i < line.End; ++i) {
                char32_t c = codepoints[i];
                if (c <= ' ') continue;
                const Font::Glyph& glyph = face->GetGlyph(c, size);
                if (!glyph.Surface) continue;
                SDL_Texture* texture = TextureOf(*face, size, c, glyph);
                if (!texture) continue;
                DrawCommand command = Command();
                SetTint(command, color);
                command.Texture = texture;
                command.Source = {0, 0, glyph.Width, glyph.Height};
                command.Target = {std::round(topLeft.x + (line.Offset + pen[i]) * scale),
                                  std::round(top), float(glyph.Width), float(glyph.Height)};
                Composer.Add(command);
            }
        }
    }

    void PushClip(Rect screen) override {
        SDL_FRect f = ToSdl(screen);
        SDL_Rect clip{int(std::floor(f.x)), int(std::floor(f.y)), int(std::ceil(f.w)),
                      int(std::ceil(f.h))};
        if (!Clips.empty()) {
            SDL_Rect both;
            if (!SDL_IntersectRect(&clip, &Clips.back(), &both)) both = {0, 0, 0, 0};
            clip = both;
        }
        Clips.push_back(clip);
    }

    void PopClip() override {
        if (!Clips.empty()) Clips.pop_back();
    }

    void DrawWorld(Scene& scene, Camera& camera) {
        Displays.clear();
        for (SceneObject* root : scene.Roots())
            CollectDisplays(*root, Displays);
        // By sorting order, the hierarchy's order kept among equals: an insertion sort, stable and
        // in place (std::stable_sort takes a buffer from the heap in every frame); the displays
        // come in hierarchy order, mostly in order already.
        for (size_t i = 1; i < Displays.size(); ++i) {
            SpriteDisplay* display = Displays[i];
            const int order = display->SortingOrder();
            size_t at = i;
            for (; at > 0 && Displays[at - 1]->SortingOrder() > order; --at)
                Displays[at] = Displays[at - 1];
            Displays[at] = display;
        }
        float ppu = camera.PixelsPerUnit();
        for (SpriteDisplay* display : Displays) {
            Sprite* sprite = display->GetSprite().get();
            if (!sprite) continue;
            Color color = display->GetColor();
            if (color.a <= 0) continue;
            SDL_Texture* texture = TextureOf(*sprite);
            if (!texture) continue;
            const Transform& transform = display->GetTransform();
            Vec3 scale = transform.LossyScale();
            Vec2 size =
                Vec2::Scale(sprite->WorldSize(), {std::abs(scale.x), std::abs(scale.y)}) * ppu;
            if (size.x <= 0 || size.y <= 0) continue;
            Vec3 center = camera.WorldToScreenPoint(transform.Position());
            bool flipX = display->FlipX() != (scale.x < 0);
            bool flipY = scale.y < 0;
            DrawCommand command = Command();
            SetTint(command, color);
            command.Texture = texture;
            command.Source = {0, 0, sprite->Width(), sprite->Height()};
            command.Target = ToSdl({center.x - size.x / 2, center.y - size.y / 2, size.x, size.y});
            // World angles turn anticlockwise; SDL's, with y down, clockwise.
            command.Angle = -transform.EulerAngles().z;
            command.Flip = SDL_RendererFlip((flipX ? SDL_FLIP_HORIZONTAL : 0) |
                                            (flipY ? SDL_FLIP_VERTICAL : 0));
            command.Ex = true;
            Composer.Add(command);
        }
    }
};

void ForgetTextures(uint64_t serial) {
    for (Renderer::Backend* backend : Renderer::Backend::Live())
        backend->Forget(serial);
}

Renderer::Renderer(Scene& scene, RendererDef def)
    : _scene(scene),
      _backend(std::make_unique<Backend>()),
      _rigs(std::make_unique<CameraRigDirector>()) {
    STAGE_ASSERT(def.Width > 0 && def.Height > 0, "Renderer was given a size of ", def.Width, "x",
                 def.Height);
    Sprite::RegisterAssetKind();
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    STAGE_ASSERT(def.MinAspect >= 0 && def.MaxAspect >= 0 &&
                     (def.MinAspect == 0 || def.MaxAspect == 0 || def.MinAspect <= def.MaxAspect),
                 "Renderer was given the shapes ", def.MinAspect, " to ", def.MaxAspect,
                 ": they must be 0 (any) or positive, the least first");
    STAGE_ASSERT(
        def.Portrait.WorldAspect >= 0 && def.Portrait.Center >= 0 && def.Portrait.Center <= 1,
        "Renderer was given a portrait view of shape ", def.Portrait.WorldAspect, " centred at ",
        def.Portrait.Center,
        ": the shape must be 0 (none) or positive, the centre a fraction 0..1");
    _width = def.Width;
    _height = def.Height;
    _minAspect = def.MinAspect;
    _maxAspect = def.MaxAspect;
    _portrait = def.Portrait;
    _headless = true;
    _redraw = def.RedrawFrames;

    if (!def.Headless) {
        Backend& b = *_backend;
        const bool held = std::exchange(videoHeldByProbe, false);
        if (!held && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            Log::Warning(Str("No display (", SDL_GetError(), "): running headless"));
        } else if (std::string problem = VideoProblem(); !problem.empty()) {
            Log::Warning(Str("No display (", problem, "): running headless"));
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
        } else {
            b.VideoStarted = true;
            // A window larger than the screen is shrunk, keeping its landscape shape.
            int width = def.Width, height = def.Height;
            SDL_Rect usable;
            if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
                float fit = std::min(
                    {1.0f, float(usable.w) / float(width), float(usable.h) / float(height)});
                width = std::max(1, int(float(width) * fit));
                height = std::max(1, int(float(height) * fit));
            }
            _windowedWidth = width;
            _windowedHeight = height;
            const uint32_t fullscreen = def.Fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0;
            b.Window = SDL_CreateWindow(def.Title.c_str(), SDL_WINDOWPOS_CENTERED,
                                        SDL_WINDOWPOS_CENTERED, width, height,
                                        SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN | fullscreen);
            // The offscreen driver has no screen to accelerate: its software renderer draws the
            // same pixels as a headless run (and loads no graphics library). Elsewhere the
            // machine decides: OpenGL drawn in software (llvmpipe) costs a library of 50 MB and
            // tens of ms to start, and draws no faster than SDL's own software renderer.
            std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
            bool offscreen = driver == "offscreen" || driver == "dummy";
            std::string why;
            bool software = offscreen || def.Kind == RendererKind::Software;
            if (offscreen)
                why = Str("the ", driver, " video driver has no screen to accelerate");
            else if (def.Kind == RendererKind::Software)
                why = "it was asked for";
            else if (def.Kind == RendererKind::ByMachine)
                if (why = SoftwareOnlyGl(); !why.empty()) software = true;
            if (b.Window && !software) {
                b.Target = SDL_CreateRenderer(b.Window, -1, SDL_RENDERER_ACCELERATED);
                std::string soft = b.Target && def.Kind == RendererKind::ByMachine
                                       ? SoftwareGlBehind(b.Target)
                                       : std::string();
                if (!soft.empty()) {
                    SDL_DestroyRenderer(b.Target);
                    b.Target = nullptr;
                    why = Str("the only OpenGL here is ", soft);
                }
            }
            if (b.Window && !b.Target) {
                // The window's surface is SDL's own, not a texture of another (GL) renderer.
                SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
                b.Target = SDL_CreateRenderer(b.Window, -1, SDL_RENDERER_SOFTWARE);
                if (why.empty()) why = "no accelerated renderer could be made";
            }
            if (!b.Target) {
                Log::Warning(
                    Str("The window cannot be created (", SDL_GetError(), "): running headless"));
                if (b.Window) SDL_DestroyWindow(b.Window);
                b.Window = nullptr;
                SDL_QuitSubSystem(SDL_INIT_VIDEO);
                b.VideoStarted = false;
            } else {
                _headless = false;
                SDL_RendererInfo info{};
                SDL_GetRendererInfo(b.Target, &info);
                b.Software = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
                TellRendererOnce(b.Software ? Str("Drawing with SDL's software renderer: ", why)
                                            : Str("Drawing with SDL's accelerated renderer (",
                                                  info.name ? info.name : "?", ")"));
                // Shown only now: making an accelerated renderer may replace the X window by one
                // of another visual, and the player (or another X client) should see one window.
                // Watched before it is shown: an X client may act on it the moment it appears.
                x11::Watch(b.Window);
                x11::Show(b.Window);
                SDL_GetRendererOutputSize(b.Target, &_width, &_height);
                b.Height = _height;
                b.AttachWindow(_width, _height);
            }
        }
    }
    if (_headless) {
        _windowedWidth = _width;
        _windowedHeight = _height;
    }
    if (_headless && !_backend->MakeOffscreen(_width, _height))
        Log::Error(Str("The offscreen target cannot be created: ", SDL_GetError()));
    _scene.MarkVisualChange();
}

Renderer::~Renderer() = default;

void Renderer::LeaveToProcessExit() {
    _backend->LeftToProcessExit = true;
}

void Renderer::WithoutComposeSequences() {
    if (SDL_getenv("XCOMPOSEFILE")) return;
    if (const char* home = SDL_getenv("HOME"); home && *home) {
        std::error_code error;
        if (std::filesystem::exists(std::filesystem::path(home) / ".XCompose", error)) return;
    }
    // Xlib reads the table from this file in place of its locale's: an empty one.
    SDL_setenv("XCOMPOSEFILE", "/dev/null", 0);
}

std::string Renderer::DisplayProblem() {
    if (videoHeldByProbe) return {};
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return SDL_GetError();
    std::string problem = VideoProblem();
    // A display that answers is kept for the window that follows.
    if (problem.empty())
        videoHeldByProbe = true;
    else
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return problem;
}

Renderer* Renderer::Of(Scene& scene) {
    return scene.GetSystem<Renderer>();
}

Vec2 Renderer::ScreenSizeOf(Scene& scene) {
    if (Renderer* renderer = Of(scene)) return renderer->ScreenSize();
    return {1920, 1080};
}

Rect Renderer::ViewRectOf(Scene& scene) {
    if (Renderer* renderer = Of(scene)) return renderer->ViewRect();
    return {0, 0, 1920, 1080};
}

Rect Renderer::WorldRectOf(Scene& scene) {
    if (Renderer* renderer = Of(scene)) return renderer->WorldRect();
    return {0, 0, 1920, 1080};
}

bool Renderer::PortraitShown() const {
    return _portrait.WorldAspect > 0 && _height > _width;
}

Rect Renderer::WorldRect() const {
    if (!PortraitShown()) return ViewRect();
    // Whole pixels, as the view's bars; the band stays inside the window however tall it is.
    float width = float(_width), height = float(_height);
    float bandHeight = std::min(height, std::max(1.0f, std::round(width / _portrait.WorldAspect)));
    float top = std::round(height * _portrait.Center - bandHeight / 2);
    top = std::clamp(top, 0.0f, height - bandHeight);
    return {0, height - top - bandHeight, width, bandHeight};
}

Rect Renderer::ViewRect() const {
    // Whole pixels, so that the bars and the view share no blended row.
    float width = float(_width), height = float(_height);
    if (PortraitShown()) return {0, 0, width, height};
    float aspect = width / height;
    if (_minAspect > 0 && aspect < _minAspect) {
        float viewHeight = std::max(1.0f, std::round(width / _minAspect));
        return {0, std::floor((height - viewHeight) / 2), width, viewHeight};
    }
    if (_maxAspect > 0 && aspect > _maxAspect) {
        float viewWidth = std::max(1.0f, std::round(height * _maxAspect));
        return {std::floor((width - viewWidth) / 2), 0, viewWidth, height};
    }
    return {0, 0, width, height};
}

void Renderer::SetUIDraw(OverlayDraw draw) {
    uiDraw = draw;
}

void Renderer::Resize(int width, int height) {
    STAGE_ASSERT(width > 0 && height > 0, "Renderer::Resize was given a size of ", width, "x",
                 height);
    Backend& b = *_backend;
    if (b.Window) {
        SDL_SetWindowSize(b.Window, width, height);
        SyncWindowSize();
        return;
    }
    // Textures belong to the renderer that is replaced.
    b.DropTextures();
    if (!b.MakeOffscreen(width, height))
        Log::Error(Str("The offscreen target cannot be resized: ", SDL_GetError()));
    _width = width;
    _height = height;
    _windowedWidth = width;
    _windowedHeight = height;
    b.Height = _height;
    _scene.MarkVisualChange();
}

bool Renderer::IsFullscreen() const {
    const Backend& b = *_backend;
    return b.Window && (SDL_GetWindowFlags(b.Window) & SDL_WINDOW_FULLSCREEN) != 0;
}

void Renderer::SetFullscreen(bool fullscreen) {
    Backend& b = *_backend;
    if (!b.Window || fullscreen == IsFullscreen()) return;
    // The display's own mode: no change of resolution, so leaving is instant and the desktop
    // keeps its layout.
    const int width = _windowedWidth, height = _windowedHeight;
    if (SDL_SetWindowFullscreen(b.Window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
        Log::Warning(Str("The window cannot ", fullscreen ? "go full screen" : "leave full screen",
                         ": ", SDL_GetError()));
    // Not every window system gives the window its own size back (X without a window manager
    // keeps the display's): it is asked for.
    if (!fullscreen && width > 0 && height > 0) SDL_SetWindowSize(b.Window, width, height);
    SyncWindowSize();
}

void Renderer::SyncWindowSize() {
    Backend& b = *_backend;
    int width = 0, height = 0;
    SDL_GetRendererOutputSize(b.Target, &width, &height);
    // A minimised window reports nothing to draw on; keep the last layout.
    if (width > 0 && height > 0) {
        // The window's surface is made anew at another size.
        if (width != _width || height != _height) b.AttachWindow(width, height);
        _width = width;
        _height = height;
        b.Height = height;
    }
    // Full screen the window takes the display's size; its own size is the one it comes back to.
    if (!IsFullscreen() && !(SDL_GetWindowFlags(b.Window) & SDL_WINDOW_MINIMIZED)) {
        SDL_GetWindowSize(b.Window, &width, &height);
        if (width > 0 && height > 0) {
            _windowedWidth = width;
            _windowedHeight = height;
        }
    }
    _scene.MarkVisualChange();
}

Renderer::SinkId Renderer::AddEventSink(EventSink sink) {
    STAGE_ASSERT(sink, "Renderer::AddEventSink was given an empty function");
    SinkId id = _nextSink++;
    _sinks.emplace_back(id, std::move(sink));
    return id;
}

void Renderer::RemoveEventSink(SinkId id) {
    std::erase_if(_sinks, [id](const auto& entry) { return entry.first == id; });
}

void Renderer::PumpEvents() {
    Backend& b = *_backend;
    if (!b.Window) return;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT) _scene.Quit();
        x11::NoteDestroyed(event);
        if (event.type == SDL_WINDOWEVENT) {
            switch (event.window.event) {
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_RESIZED:
                    SyncWindowSize();
                    break;
                case SDL_WINDOWEVENT_EXPOSED:
                    // The window's pixels were lost on the display's side: shown whole again.
                    b.Composer.Invalidate();
                    _scene.MarkVisualChange();
                    break;
                default:
                    break;
            }
        }
        // By index: a sink may add or remove sinks.
        for (size_t i = 0; i < _sinks.size(); ++i) {
            SinkId id = _sinks[i].first;
            EventSink sink = _sinks[i].second;
            sink(event);
            if (i < _sinks.size() && _sinks[i].first != id) --i;
        }
    }
    // A window that another X client destroyed (or whose connection it cut) is closed as by
    // the player: the run ends as after a close request.
    if (x11::WindowLost()) _scene.Quit();
}

Camera* Renderer::MainCamera() const {
    return Camera::Main(_scene);
}

void Renderer::UpdateCameras() {
    // A blend moves the camera by itself; otherwise only a change can move it.
    if (_camerasVersion == _scene.VisualVersion() && !_rigs->Blending()) return;
    Camera* camera = Camera::Main(_scene);
    if (camera && camera->FollowsRigs) _rigs->Place(_scene, *camera);
    _camerasVersion = _scene.VisualVersion();
}

void Renderer::Draw(Redraw how) {
    Backend& b = *_backend;
    if (!b.Target) return;
    Camera* camera = Camera::Main(_scene);
    Color background = camera ? camera->BackgroundColor() : Color::Black();
    b.Clips.clear();
    b.Composer.Begin();
    const Rect window{0, 0, float(_width), float(_height)};
    const Rect view = ViewRect();
    const Rect world = WorldRect();
    const bool boxed = view != window;
    const bool banded = world != view;
    // The first command is a fill that replaces what was there: black bars around a view or a
    // world band that is not the whole window, else the background colour.
    DrawCommand clear;
    clear.Blend = SDL_BLENDMODE_NONE;
    b.SetTint(clear, boxed || banded ? Color::Black()
                                     : Color{background.r, background.g, background.b, 1});
    clear.Target = {0, 0, float(_width), float(_height)};
    b.Composer.Add(clear);
    // Nothing is drawn over the bars: the view is the first clip, which the UI's own clips
    // only narrow.
    if (boxed) b.PushClip(view);
    if (boxed || banded) b.FillRect(world, {background.r, background.g, background.b, 1});
    if (camera) {
        // A portrait window draws the world in its band only, under a UI over the whole window.
        if (banded) b.PushClip(world);
        b.DrawWorld(_scene, *camera);
        if (banded) b.PopClip();
    }
    if (uiDraw) uiDraw(_scene, b);
    b.Clips.clear();
    b.Composer.Compose(how);
    _drawnVersion = _scene.VisualVersion();
    ++_framesDrawn;
}

uint64_t Renderer::LastRedrawnArea() const {
    return _backend->Composer.LastRecomposedArea();
}

void Renderer::OnPhase(FramePhase phase) {
    if (phase == FramePhase::Input) {
        PumpEvents();
        return;
    }
    if (phase != FramePhase::Render) return;
    UpdateCameras();
    // Offscreen, nobody sees a frame until a screenshot asks for one; a lost window shows none;
    // a frame the loop does not show (fast-forward) leaves its changes to the next one shown; a
    // frame that asked to quit is the run's last, and would be shown only as the window closes.
    if (_headless || !_scene.FrameShown() || !Stale() || x11::WindowLost() ||
        _scene.QuitRequested())
        return;
    Draw(_redraw);
    _backend->Composer.Present();
    ++_framesPresented;
}

void Renderer::DrawFrame(Redraw how) {
    UpdateCameras();
    Draw(how);
    if (_headless) return;
    _backend->Composer.Present();
    ++_framesPresented;
}

namespace {

// An SDL stream that appends to a byte vector, so that a PNG is encoded whole in memory.
SDL_RWops* MemoryWriter(std::vector<uint8_t>& bytes) {
    SDL_RWops* stream = SDL_AllocRW();
    if (!stream) return nullptr;
    stream->type = SDL_RWOPS_UNKNOWN;
    stream->hidden.unknown.data1 = &bytes;
    stream->size = [](SDL_RWops* self) -> Sint64 {
        return Sint64(static_cast<std::vector<uint8_t>*>(self->hidden.unknown.data1)->size());
    };
    stream->seek = [](SDL_RWops* self, Sint64 offset, int whence) -> Sint64 {
        // Only asking where the end is: the encoder writes straight through.
        auto& out = *static_cast<std::vector<uint8_t>*>(self->hidden.unknown.data1);
        if (offset == 0 && (whence == RW_SEEK_CUR || whence == RW_SEEK_END))
            return Sint64(out.size());
        return SDL_SetError("a screenshot in memory is written straight through");
    };
    stream->read = [](SDL_RWops*, void*, size_t, size_t) -> size_t { return 0; };
    stream->write = [](SDL_RWops* self, const void* data, size_t size, size_t count) -> size_t {
        auto& out = *static_cast<std::vector<uint8_t>*>(self->hidden.unknown.data1);
        const auto* bytes = static_cast<const uint8_t*>(data);
        out.insert(out.end(), bytes, bytes + size * count);
        return count;
    };
    stream->close = [](SDL_RWops* self) -> int {
        SDL_FreeRW(self);
        return 0;
    };
    return stream;
}

// Writes `bytes` as the whole of `file`, every step checked (a full disk fails at the write or
// at the close); returns what went wrong, or empty.
std::string WriteWholeFile(const std::filesystem::path& file, std::span<const uint8_t> bytes) {
    std::FILE* out = std::fopen(file.c_str(), "wb");
    if (!out) return std::strerror(errno);
    errno = 0;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    const int writeError = errno;
    const bool closed = std::fclose(out) == 0;
    if (!written) return std::strerror(writeError ? writeError : EIO);
    if (!closed) return std::strerror(errno);
    return {};
}

}  // namespace

bool Renderer::ReadScreen(std::vector<uint8_t>& rgb, std::string_view what) {
    Backend& b = *_backend;
    if (!b.Target) {
        Log::Error(Str(what, " cannot be taken: nothing to draw on"));
        return false;
    }
    UpdateCameras();
    // The screen keeps the last frame drawn (a window's too: it is drawn into a surface or a
    // texture of ours, never only into a back buffer), so only a stale one is drawn again.
    const bool stale = Stale();
    if (stale) Draw(_redraw);

    rgb.resize(size_t(_width) * size_t(_height) * 3);
    b.Composer.BindScreen();
    if (SDL_RenderReadPixels(b.Target, nullptr, SDL_PIXELFORMAT_RGB24, rgb.data(), _width * 3) !=
        0) {
        Log::Error(Str(what, " cannot be read: ", SDL_GetError()));
        return false;
    }
    if (!_headless && stale) {
        b.Composer.Present();
        ++_framesPresented;
    }
    return true;
}

namespace {

// HashPixels of RGB bytes given a pixel (R, G, B and a fourth byte) at a time: eight pixels make
// three whole words.
class RgbHash {
public:
    void Add(const uint8_t* pixel) {
        _bytes[_count++] = pixel[0];
        _bytes[_count++] = pixel[1];
        _bytes[_count++] = pixel[2];
        if (_count < sizeof _bytes) return;
        _hash = Renderer::HashPixels(_bytes, _hash);
        _count = 0;
    }
    // A row of `count` pixels: eight at a time straight into three words where the bytes before
    // them made whole words (the same words Add would make), the rest one by one.
    void AddRow(const uint8_t* pixel, int count) {
        int x = 0;
        for (; x < count && _count != 0; ++x, pixel += 4)
            Add(pixel);
        if constexpr (std::endian::native == std::endian::little) {
            constexpr uint64_t kPrime = 0x100000001B3ull;
            for (; x + 8 <= count; x += 8, pixel += 32) {
                uint64_t c[8];
                for (int i = 0; i < 8; ++i) {
                    uint32_t value;
                    std::memcpy(&value, pixel + 4 * i, 4);
                    c[i] = value & 0xFFFFFFu;
                }
                const uint64_t words[3] = {c[0] | c[1] << 24 | c[2] << 48,
                                           c[2] >> 16 | c[3] << 8 | c[4] << 32 | c[5] << 56,
                                           c[5] >> 8 | c[6] << 16 | c[7] << 40};
                for (uint64_t word : words)
                    _hash = (_hash ^ word) * kPrime;
            }
        }
        for (; x < count; ++x, pixel += 4)
            Add(pixel);
    }
    uint64_t Finish() const { return Renderer::HashPixels({_bytes, _count}, _hash); }

private:
    uint8_t _bytes[24] = {};
    size_t _count = 0;
    uint64_t _hash = Renderer::kHashStart;
};

}  // namespace

uint64_t Renderer::HashPixels(std::span<const uint8_t> bytes, uint64_t hash) {
    constexpr uint64_t kPrime = 0x100000001B3ull;
    size_t at = 0;
    for (; at + 8 <= bytes.size(); at += 8) {
        uint64_t word = 0;
        for (int i = 7; i >= 0; --i)
            word = word << 8 | bytes[at + size_t(i)];
        hash = (hash ^ word) * kPrime;
    }
    for (; at < bytes.size(); ++at)
        hash = (hash ^ bytes[at]) * kPrime;
    return hash;
}

std::optional<uint64_t> Renderer::FrameHash() {
    Backend& b = *_backend;
    // Offscreen the screen is our own R, G, B, A surface: its RGB bytes are hashed as they are
    // read, without a converted copy of the screen (which costs as much as the drawing).
    if (_headless && b.Target && b.Surface && b.Surface->format->format == SDL_PIXELFORMAT_RGBA32) {
        UpdateCameras();
        if (Stale()) Draw(_redraw);
        SDL_RenderFlush(b.Target);
        RgbHash hash;
        for (int row = 0; row < b.Surface->h; ++row) {
            const auto* pixel = static_cast<const uint8_t*>(b.Surface->pixels) +
                                size_t(row) * size_t(b.Surface->pitch);
            hash.AddRow(pixel, b.Surface->w);
        }
        return hash.Finish();
    }
    std::vector<uint8_t> pixels;
    if (!ReadScreen(pixels, "The frame's hash")) return std::nullopt;
    return HashPixels(pixels);
}

bool Renderer::SaveScreenshot(const std::filesystem::path& png) {
    std::vector<uint8_t> pixels;
    if (!ReadScreen(pixels, Str("Screenshot ", png.generic_string()))) return false;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), _width, _height, 24,
                                                              _width * 3, SDL_PIXELFORMAT_RGB24);
    if (!surface) {
        Log::Error(Str("Screenshot ", png.generic_string(), ": ", SDL_GetError()));
        return false;
    }
    // Encoded in memory, then written with every step checked: writing through SDL_image
    // straight to the file ignores failed writes, so a full disk would leave a cut-off picture
    // and report success.
    std::vector<uint8_t> encoded;
    const bool encodedWhole = IMG_SavePNG_RW(surface, MemoryWriter(encoded), 1) == 0;
    SDL_FreeSurface(surface);
    if (!encodedWhole) {
        Log::Error(
            Str("Screenshot ", png.generic_string(), " cannot be encoded: ", IMG_GetError()));
        return false;
    }
    std::error_code error;
    if (png.has_parent_path()) std::filesystem::create_directories(png.parent_path(), error);
    if (error) {
        Log::Error(Str("Screenshot ", png.generic_string(),
                       " cannot be written: its folder cannot be made (", error.message(), ")"));
        return false;
    }
    if (std::string problem = WriteWholeFile(png, encoded); !problem.empty()) {
        Log::Error(Str("Screenshot ", png.generic_string(), " cannot be written (", problem, ")"));
        return false;
    }
    return true;
}

}  // namespace stage
