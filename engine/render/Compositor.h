#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "engine/render/RenderModes.h"

namespace stage {

// One draw call of a frame, as the renderer would make it: a texture copied (a sprite or a
// glyph) or a rect filled, with its tint, blend and clip. `Bounds` holds every pixel it may
// change (derived when it is added, not part of its identity).
struct DrawCommand {
    SDL_Texture* Texture = nullptr;  // null: a fill of Target
    SDL_Rect Source{};
    SDL_FRect Target{};
    double Angle = 0;
    SDL_RendererFlip Flip = SDL_FLIP_NONE;
    // Sprites go through SDL_RenderCopyExF and glyphs through SDL_RenderCopyF, as they always
    // did: the two may round differently, and pixels must not move.
    bool Ex = false;
    SDL_BlendMode Blend = SDL_BLENDMODE_BLEND;
    Uint8 R = 255, G = 255, B = 255, A = 255;
    bool Clipped = false;
    SDL_Rect Clip{};
    SDL_Rect Bounds{};

    bool SameAs(const DrawCommand& other) const;
    uint64_t Hash() const;
};

// Draws a frame's commands so that its cost follows what changed. The screen keeps its pixels
// between frames (the headless surface, a software window's surface, or a texture the size of
// the window for an accelerated renderer, whose back buffer is undefined after a present). A
// frame's commands are compared with the last frame's: those that match, in order, are left on
// the screen; the pixels of the others (old and new) form the damaged region. The commands that
// stayed the same at the start of the list (the background, portraits, panels) are drawn once
// into a layer, so that a damaged rect is restored from the layer by a one-to-one copy (exact
// pixels, unlike a clipped scaled copy, whose sampling would shift) and only the commands above
// it that touch the region are drawn again, whole. The region grows until every command drawn
// again lies inside it, so the result is the same, pixel for pixel, as a full redraw.
class Compositor {
public:
    Compositor() = default;
    ~Compositor();
    Compositor(const Compositor&) = delete;
    Compositor& operator=(const Compositor&) = delete;

    // Draws through `renderer` onto a screen of `width` x `height` pixels. `window` is set for a
    // windowed renderer (presents go to it); `software` tells that the renderer is SDL's
    // software renderer, whose screen is a surface that keeps its pixels; `screenFormat` is
    // that surface's pixel format (an accelerated renderer's screen texture takes it too).
    void Attach(SDL_Renderer* renderer, SDL_Window* window, bool software, int width, int height,
                Uint32 screenFormat);
    // Frees the textures made here; before the renderer they belong to is destroyed.
    void Detach();
    // The screen's pixels are lost or its textures changed (resize, expose, a texture freed):
    // the next frame is drawn whole.
    void Invalidate();

    // Collects a frame's commands, in drawing order, between Begin and Compose.
    void Begin();
    void Add(DrawCommand command);
    void Compose(Redraw how);
    // Shows the frame composed last (the damaged rects of a software window, else the screen).
    void Present();
    // Makes the screen the render target, for reading its pixels.
    void BindScreen();

    // The area, in pixels, that the last Compose drew again (the region, or the whole screen).
    uint64_t LastRecomposedArea() const { return _recomposedArea; }

private:
    void Draw(const DrawCommand& command);
    void SetClip(const DrawCommand* command);
    bool EnsureLayer();
    bool AddToRegion(SDL_Rect rect);
    void Damage(size_t prefix);
    void CloseRegion(size_t base);

    SDL_Renderer* _renderer = nullptr;
    SDL_Window* _window = nullptr;
    bool _software = false;
    int _width = 0, _height = 0;
    Uint32 _format = SDL_PIXELFORMAT_ARGB8888;
    // An accelerated renderer draws into this texture, copied to the window to present.
    SDL_Texture* _canvas = nullptr;
    bool _retained = false;  // the screen keeps the last frame's pixels
    SDL_Texture* _layer = nullptr;
    size_t _layerCount = 0;  // the layer holds the first _layerCount commands of _last
    std::vector<DrawCommand> _last, _next;
    bool _lastOnScreen = false;
    std::vector<SDL_Rect> _region;
    bool _presentAll = true;
    uint64_t _recomposedArea = 0;
    // Kept between frames, so that a steady frame allocates nothing.
    std::vector<uint8_t> _marked;
    std::vector<int32_t> _buckets, _chain;
    std::vector<uint8_t> _matched;
    const DrawCommand* _clip = nullptr;
    bool _clipSet = false;
};

}  // namespace stage
