#include "engine/render/Compositor.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace stage {

namespace {

// More rects than this are merged: a few rects cover typed text and a fading widget, and every
// rect costs a test per command.
constexpr size_t kMaxRegionRects = 16;

bool SameRect(const SDL_Rect& a, const SDL_Rect& b) {
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

bool SameFloat(float a, float b) {
    return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}

bool Overlap(const SDL_Rect& a, const SDL_Rect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

bool Contains(const SDL_Rect& outer, const SDL_Rect& inner) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
           inner.y + inner.h <= outer.y + outer.h;
}

SDL_Rect Union(const SDL_Rect& a, const SDL_Rect& b) {
    int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    int x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
    return {x0, y0, x1 - x0, y1 - y0};
}

uint64_t Area(const SDL_Rect& r) {
    return uint64_t(r.w) * uint64_t(r.h);
}

uint64_t Mix(uint64_t h, uint64_t value) {
    h ^= value + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    return h;
}

// Every pixel a command may write, on a screen of `width` x `height`; empty when it writes none.
// Generous by two pixels: SDL turns float rects into pixels by truncation or rounding, and a
// rotated copy by its own bounding box.
SDL_Rect BoundsOf(const DrawCommand& c, int width, int height) {
    float x0 = c.Target.x, y0 = c.Target.y, x1 = c.Target.x + c.Target.w,
          y1 = c.Target.y + c.Target.h;
    if (c.Angle != 0) {
        const double radians = c.Angle * 3.14159265358979323846 / 180;
        const float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
        const float hx = (x1 - x0) / 2, hy = (y1 - y0) / 2;
        const float ex = float(std::abs(hx * std::cos(radians)) + std::abs(hy * std::sin(radians)));
        const float ey = float(std::abs(hx * std::sin(radians)) + std::abs(hy * std::cos(radians)));
        x0 = cx - ex, x1 = cx + ex, y0 = cy - ey, y1 = cy + ey;
    }
    SDL_Rect screen{0, 0, width, height};
    if (!(std::isfinite(x0) && std::isfinite(x1) && std::isfinite(y0) && std::isfinite(y1)))
        return screen;
    auto clampToInt = [](float v) { return int(std::clamp(v, -1e8f, 1e8f)); };
    int left = clampToInt(std::floor(x0)) - 2, top = clampToInt(std::floor(y0)) - 2;
    int right = clampToInt(std::ceil(x1)) + 2, bottom = clampToInt(std::ceil(y1)) + 2;
    SDL_Rect bounds{left, top, right - left, bottom - top};
    SDL_Rect out{};
    if (!SDL_IntersectRect(&bounds, &screen, &out)) return {};
    if (c.Clipped) {
        SDL_Rect clipped{};
        if (!SDL_IntersectRect(&out, &c.Clip, &clipped)) return {};
        out = clipped;
    }
    return out;
}

}  // namespace

bool DrawCommand::SameAs(const DrawCommand& o) const {
    return Texture == o.Texture && SameRect(Source, o.Source) && SameFloat(Target.x, o.Target.x) &&
           SameFloat(Target.y, o.Target.y) && SameFloat(Target.w, o.Target.w) &&
           SameFloat(Target.h, o.Target.h) && Angle == o.Angle && Flip == o.Flip && Ex == o.Ex &&
           Blend == o.Blend && R == o.R && G == o.G && B == o.B && A == o.A &&
           Clipped == o.Clipped && (!Clipped || SameRect(Clip, o.Clip));
}

uint64_t DrawCommand::Hash() const {
    uint64_t h = uint64_t(reinterpret_cast<uintptr_t>(Texture));
    h = Mix(h,
            uint64_t(std::bit_cast<uint32_t>(Target.x)) << 32 | std::bit_cast<uint32_t>(Target.y));
    h = Mix(h,
            uint64_t(std::bit_cast<uint32_t>(Target.w)) << 32 | std::bit_cast<uint32_t>(Target.h));
    h = Mix(h, uint64_t(uint32_t(Source.x)) << 32 | uint32_t(Source.y));
    h = Mix(h, uint64_t(R) << 24 | uint64_t(G) << 16 | uint64_t(B) << 8 | A);
    return h;
}

Compositor::~Compositor() {
    Detach();
}

void Compositor::Attach(SDL_Renderer* renderer, SDL_Window* window, bool software, int width,
                        int height, Uint32 screenFormat) {
    Detach();
    _renderer = renderer;
    _window = window;
    _software = software;
    _width = width;
    _height = height;
    // The layer takes the screen's own format, so that a command blends into it exactly as it
    // would into the screen (SDL's blitters differ per pair of formats).
    _format = screenFormat;
    _retained = false;
    if (!renderer) return;
    if (software) {
        _retained = true;
    } else if (SDL_RenderTargetSupported(renderer)) {
        _canvas = SDL_CreateTexture(renderer, _format, SDL_TEXTUREACCESS_TARGET, width, height);
        if (_canvas) SDL_SetTextureBlendMode(_canvas, SDL_BLENDMODE_NONE);
        _retained = _canvas != nullptr;
    }
    Invalidate();
}

void Compositor::Detach() {
    if (_layer) SDL_DestroyTexture(_layer);
    if (_canvas) SDL_DestroyTexture(_canvas);
    _layer = _canvas = nullptr;
    _renderer = nullptr;
    _window = nullptr;
    Invalidate();
}

void Compositor::Invalidate() {
    _lastOnScreen = false;
    _layerCount = 0;
    _last.clear();
    _presentAll = true;
}

void Compositor::Begin() {
    _next.clear();
}

void Compositor::Add(DrawCommand command) {
    command.Bounds = BoundsOf(command, _width, _height);
    if (command.Bounds.w <= 0 || command.Bounds.h <= 0) return;
    _next.push_back(command);
}

void Compositor::SetClip(const DrawCommand* command) {
    bool wantClip = command && command->Clipped;
    if (!wantClip) {
        if (_clipSet) SDL_RenderSetClipRect(_renderer, nullptr);
        _clipSet = false;
        return;
    }
    if (_clipSet && _clip && SameRect(_clip->Clip, command->Clip)) return;
    SDL_RenderSetClipRect(_renderer, &command->Clip);
    _clip = command;
    _clipSet = true;
}

void Compositor::Draw(const DrawCommand& c) {
    SetClip(&c);
    if (!c.Texture) {
        SDL_SetRenderDrawBlendMode(_renderer, c.Blend);
        SDL_SetRenderDrawColor(_renderer, c.R, c.G, c.B, c.A);
        SDL_RenderFillRectF(_renderer, &c.Target);
        return;
    }
    SDL_SetTextureColorMod(c.Texture, c.R, c.G, c.B);
    SDL_SetTextureAlphaMod(c.Texture, c.A);
    if (c.Ex)
        SDL_RenderCopyExF(_renderer, c.Texture, &c.Source, &c.Target, c.Angle, nullptr, c.Flip);
    else
        SDL_RenderCopyF(_renderer, c.Texture, &c.Source, &c.Target);
}

void Compositor::BindScreen() {
    if (!_renderer) return;
    SDL_SetRenderTarget(_renderer, _canvas);
    // A change of target resets SDL's clip.
    _clipSet = true;
    SetClip(nullptr);
}

bool Compositor::EnsureLayer() {
    if (_layer) return true;
    _layer = SDL_CreateTexture(_renderer, _format, SDL_TEXTUREACCESS_TARGET, _width, _height);
    if (!_layer) return false;
    SDL_SetTextureBlendMode(_layer, SDL_BLENDMODE_NONE);
    _layerCount = 0;
    return true;
}

bool Compositor::AddToRegion(SDL_Rect rect) {
    if (rect.w <= 0 || rect.h <= 0) return false;
    for (const SDL_Rect& existing : _region)
        if (Contains(existing, rect)) return false;
    // Rects that overlap are one: the region stays a few disjoint rects.
    for (size_t i = 0; i < _region.size();) {
        if (Overlap(_region[i], rect)) {
            rect = Union(rect, _region[i]);
            _region[i] = _region.back();
            _region.pop_back();
            i = 0;
        } else {
            ++i;
        }
    }
    if (_region.size() >= kMaxRegionRects) {
        // Joined to the rect that grows least; the region only ever covers more, which is safe.
        size_t best = 0;
        uint64_t bestGrowth = UINT64_MAX;
        for (size_t i = 0; i < _region.size(); ++i) {
            uint64_t growth = Area(Union(_region[i], rect)) - Area(_region[i]);
            if (growth < bestGrowth) bestGrowth = growth, best = i;
        }
        rect = Union(rect, _region[best]);
        _region[best] = _region.back();
        _region.pop_back();
        return AddToRegion(rect) || true;
    }
    _region.push_back(rect);
    return true;
}

// The region of the commands that differ between _last and _next, beyond their first `prefix`.
// Commands that match in order (a greedy walk through the new list, each finding the next equal
// old command after the last one matched) have the same pixels; every other one, old or new,
// is damage.
void Compositor::Damage(size_t prefix) {
    size_t oldEnd = _last.size(), newEnd = _next.size();
    while (oldEnd > prefix && newEnd > prefix && _last[oldEnd - 1].SameAs(_next[newEnd - 1]))
        --oldEnd, --newEnd;
    const size_t oldCount = oldEnd - prefix;
    if (oldCount == 0) {
        for (size_t j = prefix; j < newEnd; ++j)
            AddToRegion(_next[j].Bounds);
        return;
    }
    size_t buckets = std::bit_ceil(oldCount * 2);
    _buckets.assign(buckets, -1);
    _chain.assign(oldCount, -1);
    _matched.assign(oldCount, 0);
    for (size_t k = oldCount; k-- > 0;) {
        size_t b = size_t(_last[prefix + k].Hash()) & (buckets - 1);
        _chain[k] = _buckets[b];
        _buckets[b] = int32_t(k);
    }
    int64_t lastMatched = -1;
    for (size_t j = prefix; j < newEnd; ++j) {
        const DrawCommand& command = _next[j];
        int32_t k = _buckets[size_t(command.Hash()) & (buckets - 1)];
        while (k >= 0 && (k <= lastMatched || !_last[prefix + size_t(k)].SameAs(command)))
            k = _chain[size_t(k)];
        if (k < 0) {
            AddToRegion(command.Bounds);
            continue;
        }
        _matched[size_t(k)] = 1;
        lastMatched = k;
    }
    for (size_t k = 0; k < oldCount; ++k)
        if (!_matched[k]) AddToRegion(_last[prefix + k].Bounds);
}

// Marks the commands from `base` on that touch the region, growing the region by each of them
// until none outside it touches it: each is then drawn whole over the layer's pixels.
void Compositor::CloseRegion(size_t base) {
    _marked.assign(_next.size(), 0);
    bool grew = true;
    while (grew) {
        grew = false;
        for (size_t i = base; i < _next.size(); ++i) {
            if (_marked[i]) continue;
            const SDL_Rect& bounds = _next[i].Bounds;
            bool touches = false;
            for (const SDL_Rect& rect : _region)
                if (Overlap(rect, bounds)) {
                    touches = true;
                    break;
                }
            if (!touches) continue;
            _marked[i] = 1;
            if (AddToRegion(bounds)) grew = true;
        }
    }
}

void Compositor::Compose(Redraw how) {
    if (!_renderer) return;
    size_t prefix = 0;
    while (prefix < _last.size() && prefix < _next.size() && _last[prefix].SameAs(_next[prefix]))
        ++prefix;
    // A layer that holds a command the new list changed is drawn afresh (it cannot be undone).
    if (_layerCount > prefix) _layerCount = 0;
    _region.clear();

    if (!_retained || !_lastOnScreen || how == Redraw::Whole) {
        BindScreen();
        for (const DrawCommand& command : _next)
            Draw(command);
        _region.push_back({0, 0, _width, _height});
        _presentAll = true;
    } else {
        Damage(prefix);
        if (!_region.empty()) {
            // What stayed the same at the start is drawn into the layer once (extending it when
            // the unchanged start grew, drawing it afresh when the change lies inside it).
            if (prefix > 0 && EnsureLayer()) {
                SDL_SetRenderTarget(_renderer, _layer);
                _clipSet = true;
                SetClip(nullptr);
                for (size_t i = _layerCount; i < prefix; ++i)
                    Draw(_next[i]);
                _layerCount = prefix;
            }
            const size_t base = _layer ? _layerCount : 0;
            CloseRegion(base);
            BindScreen();
            if (base > 0)
                for (const SDL_Rect& rect : _region)
                    SDL_RenderCopy(_renderer, _layer, &rect, &rect);
            for (size_t i = base; i < _next.size(); ++i)
                if (_marked[i]) Draw(_next[i]);
        }
    }
    _recomposedArea = 0;
    for (const SDL_Rect& rect : _region)
        _recomposedArea += Area(rect);
    SetClip(nullptr);
    std::swap(_last, _next);
    _lastOnScreen = true;
}

void Compositor::Present() {
    if (!_renderer || !_window) return;
    if (_canvas) {
        SDL_SetRenderTarget(_renderer, nullptr);
        SDL_RenderSetClipRect(_renderer, nullptr);
        SDL_RenderCopy(_renderer, _canvas, nullptr, nullptr);
        SDL_RenderPresent(_renderer);
        _clipSet = false;
        BindScreen();
    } else if (_software && !_presentAll) {
        // A software window shows only the rects that changed.
        SDL_RenderFlush(_renderer);
        if (!_region.empty())
            SDL_UpdateWindowSurfaceRects(_window, _region.data(), int(_region.size()));
    } else {
        SDL_RenderPresent(_renderer);
    }
    _presentAll = false;
}

}  // namespace stage
