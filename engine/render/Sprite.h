#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "engine/core/Math.h"

struct SDL_Surface;

namespace stage {

// A decoded picture: PNG or SVG under the resource root, or pixels made in code. Its native size
// is its size in pixels; in the world it covers that size divided by PixelsPerUnit, centred on its
// object. Sprites are shared (std::shared_ptr) and immutable once made; each renderer uploads a
// texture for one the first time it draws it.
class Sprite {
public:
    static constexpr float kPixelsPerUnit = 100;

    ~Sprite();
    Sprite(const Sprite&) = delete;
    Sprite& operator=(const Sprite&) = delete;

    // Pixels in rows from the top, 4 bytes per pixel in the order R, G, B, A.
    static std::shared_ptr<Sprite> FromRgba(int width, int height, std::span<const uint8_t> rgba,
                                            std::string name = {});
    // Decodes a PNG or SVG file. A file that is too large (ImageLimits), truncated, not
    // well-formed or undecodable is one data error naming the file, and gives null.
    static std::shared_ptr<Sprite> FromFile(const std::filesystem::path& file, std::string name);

    // Large SVG pictures are kept rasterised in `folder` (the user's cache folder), one file per
    // (file content, size), so that a start-up reads the title's background (8 MB of pixels
    // from a 1920x1080 drawing) instead of rasterising it for a tenth of a second. A changed
    // file has another key and is rasterised again. Empty (the default): no cache.
    static void SetRasterCache(std::filesystem::path folder);
    // The folder for SetRasterCache in the user's cache folder: $XDG_CACHE_HOME/APPLICATION/art
    // (an absolute XDG_CACHE_HOME only), else ~/.cache/APPLICATION/art, else empty.
    static std::filesystem::path DefaultRasterCache(std::string_view application);

    // Makes the "sprite" asset kind load through FromFile. Including this header does it (see
    // below); calling it again does nothing.
    static void RegisterAssetKind();

    // The resource path it was loaded from, or the name given in code.
    const std::string& Name() const { return _name; }
    int Width() const { return _width; }
    int Height() const { return _height; }
    Vec2 NativeSize() const { return {float(_width), float(_height)}; }
    Vec2 WorldSize() const { return NativeSize() / kPixelsPerUnit; }
    // Unique per sprite for the life of the process: the key of the renderers' texture caches.
    uint64_t Serial() const { return _serial; }

    // The decoded pixels for the renderer (ABGR8888 in SDL's naming, which is R, G, B, A in
    // memory on every machine we build for). A sprite read from a file whose pixels were
    // released decodes the file again (null, with the data error, when that fails now).
    SDL_Surface* Surface() const;
    // Lets the decoded pixels go once a renderer holds them as a texture: a large picture is
    // not kept twice. Pixels made in code stay (there is no file to read them again from).
    void ReleasePixels() const;

private:
    Sprite(SDL_Surface* surface, std::string name, std::filesystem::path file = {});

    mutable SDL_Surface* _surface = nullptr;
    std::filesystem::path _file;
    std::string _name;
    int _width = 0, _height = 0;
    uint64_t _serial = 0;
};

// The sprite at a resource path (".png" or ".svg"), loaded once and cached; null when the path
// names nothing (logged once) or the file does not decode (logged once).
std::shared_ptr<Sprite> LoadSprite(std::string_view path);

// Every program that can hold a sprite can load one, renderer or not (a unit test of a panel).
inline const bool kSpriteKindRegistered = (Sprite::RegisterAssetKind(), true);

}  // namespace stage
