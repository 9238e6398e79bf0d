#include "engine/render/Sprite.h"

#include <SDL.h>
#include <SDL_image.h>

#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

#include "engine/core/Log.h"
#include "engine/data/Assets.h"
#include "engine/data/CacheFile.h"
#include "engine/data/DataError.h"
#include "engine/render/ImageFile.h"
#include "engine/render/TextureCache.h"

namespace stage {

namespace {
std::atomic<uint64_t> nextSerial{1};
std::filesystem::path rasterCache;

// A drawing of at least this many pixels is worth a cache file (a 512x512 one takes nanosvg
// about 10 ms).
constexpr uint64_t kCachedPixels = 512 * 512;

// A cache file: this header, then the pixels in rows from the top, R, G, B, A.
struct RasterHeader {
    char Magic[8] = {'S', 'T', 'R', 'A', 'S', 'T', 'E', 'R'};
    uint32_t Decoder = 0;  // SDL_image's version: another rasteriser may draw other pixels
    uint32_t Width = 0, Height = 0;
    uint32_t Reserved = 0;
    uint64_t Key = 0;
};

uint32_t DecoderVersion() {
    const SDL_version* version = IMG_Linked_Version();
    return uint32_t(version->major) << 16 | uint32_t(version->minor) << 8 | version->patch;
}

// FNV-1a over the file's bytes, 64 bits.
uint64_t RasterKey(std::span<const uint8_t> bytes) {
    uint64_t h = 0xCBF29CE484222325ull;
    for (uint8_t byte : bytes)
        h = (h ^ byte) * 0x100000001B3ull;
    return h;
}

std::filesystem::path RasterFile(uint64_t key, int width, int height) {
    char name[64];
    std::snprintf(name, sizeof name, "%016llx-%dx%d.rgba", static_cast<unsigned long long>(key),
                  width, height);
    return rasterCache / name;
}

// The kept pixels, or null when there are none or they do not match (then it is drawn again).
SDL_Surface* ReadRaster(uint64_t key, int width, int height) {
    std::ifstream in(RasterFile(key, width, height), std::ios::binary);
    if (!in) return nullptr;
    RasterHeader header, expected;
    if (!in.read(reinterpret_cast<char*>(&header), sizeof header)) return nullptr;
    if (std::memcmp(header.Magic, expected.Magic, sizeof header.Magic) != 0 ||
        header.Decoder != DecoderVersion() || header.Key != key ||
        header.Width != uint32_t(width) || header.Height != uint32_t(height))
        return nullptr;
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    if (!surface) return nullptr;
    bool whole = true;
    for (int row = 0; row < height && whole; ++row)
        whole = bool(in.read(static_cast<char*>(surface->pixels) + size_t(row) * surface->pitch,
                             std::streamsize(width) * 4));
    if (!whole) {
        SDL_FreeSurface(surface);
        return nullptr;
    }
    return surface;
}

// Keeps the pixels for the next start. Written beside and renamed, so that a reader never sees
// half a file; a cache that cannot be written is only slower.
void WriteRaster(uint64_t key, const SDL_Surface& surface) {
    WriteCacheFile(RasterFile(key, surface.w, surface.h), [&](std::ostream& out) {
        RasterHeader header;
        header.Decoder = DecoderVersion();
        header.Width = uint32_t(surface.w);
        header.Height = uint32_t(surface.h);
        header.Key = key;
        out.write(reinterpret_cast<const char*>(&header), sizeof header);
        for (int row = 0; row < surface.h; ++row)
            out.write(static_cast<const char*>(surface.pixels) + size_t(row) * surface.pitch,
                      std::streamsize(surface.w) * 4);
    });
}

SDL_Surface* DecodeFile(const std::filesystem::path& file);

// "50.0", one decimal place.
std::string Megabytes(uintmax_t bytes) {
    uintmax_t tenths = (bytes * 10 + (1 << 19)) >> 20;
    return Str(tenths / 10, ".", tenths % 10);
}
}  // namespace

Sprite::Sprite(SDL_Surface* surface, std::string name, std::filesystem::path file)
    : _surface(surface),
      _file(std::move(file)),
      _name(std::move(name)),
      _width(surface->w),
      _height(surface->h),
      _serial(nextSerial++) {}

Sprite::~Sprite() {
    ForgetTextures(_serial);
    SDL_FreeSurface(_surface);
}

std::shared_ptr<Sprite> Sprite::FromRgba(int width, int height, std::span<const uint8_t> rgba,
                                         std::string name) {
    STAGE_ASSERT(width > 0 && height > 0, "Sprite::FromRgba was given a size of ", width, "x",
                 height);
    STAGE_ASSERT(rgba.size() == size_t(width) * size_t(height) * 4, "Sprite::FromRgba was given ",
                 rgba.size(), " bytes for ", width, "x", height, " pixels (4 bytes each)");
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    STAGE_ASSERT(surface, "SDL could not allocate a ", width, "x", height, " surface");
    for (int row = 0; row < height; ++row)
        std::memcpy(static_cast<uint8_t*>(surface->pixels) + size_t(row) * surface->pitch,
                    rgba.data() + size_t(row) * width * 4, size_t(width) * 4);
    return std::shared_ptr<Sprite>(new Sprite(surface, std::move(name)));
}

std::shared_ptr<Sprite> Sprite::FromFile(const std::filesystem::path& file, std::string name) {
    SDL_Surface* surface = DecodeFile(file);
    if (!surface) return nullptr;
    return std::shared_ptr<Sprite>(new Sprite(surface, std::move(name), file));
}

SDL_Surface* Sprite::Surface() const {
    if (!_surface && !_file.empty()) _surface = DecodeFile(_file);
    return _surface;
}

void Sprite::ReleasePixels() const {
    if (_file.empty() || !_surface) return;
    SDL_FreeSurface(_surface);
    _surface = nullptr;
}

void Sprite::SetRasterCache(std::filesystem::path folder) {
    rasterCache = std::move(folder);
}

std::filesystem::path Sprite::DefaultRasterCache(std::string_view application) {
    std::filesystem::path base;
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && cache[0] == '/')
        base = cache;
    else if (const char* home = std::getenv("HOME"); home && home[0] != '\0')
        base = std::filesystem::path(home) / ".cache";
    else
        return {};
    return base / application / "art";
}

namespace {

SDL_Surface* DecodeFile(const std::filesystem::path& file) {
    auto refuse = [&](std::string_view why) -> SDL_Surface* {
        ReportDataError({file.generic_string(), "", Str("cannot load the image: ", why)});
        return nullptr;
    };

    // Sizes are checked before anything is decoded: the file's, then the canvas it declares.
    std::error_code error;
    uintmax_t bytes = std::filesystem::file_size(file, error);
    if (error) return refuse(Str("it cannot be read (", error.message(), ")"));
    if (bytes > ImageLimits::MaxFileBytes)
        return refuse(Str("the file is ", Megabytes(bytes), " MB; image files are at most ",
                          Megabytes(ImageLimits::MaxFileBytes), " MB"));
    std::vector<uint8_t> data(size_t(bytes), 0);
    std::ifstream in(file, std::ios::binary);
    if (!in.read(reinterpret_cast<char*>(data.data()), std::streamsize(data.size())))
        return refuse("it cannot be read");

    std::string extension = file.extension().string();
    for (char& c : extension)
        c = char(std::tolower(uint8_t(c)));
    bool svg = extension == ".svg";
    if (!svg && extension != ".png") return refuse("sprites are .png or .svg files");
    ImageHeader header = svg ? ReadSvgHeader(data) : ReadPngHeader(data);
    if (!header.Problem.empty()) return refuse(header.Problem);
    if (header.Width > ImageLimits::MaxSide || header.Height > ImageLimits::MaxSide)
        return refuse(Str("it is ", header.Width, "x", header.Height,
                          " pixels; images are at most ", ImageLimits::MaxSide, " pixels a side"));

    // A large drawing rasterised before, with these very bytes, is read back.
    const bool cached = svg && !rasterCache.empty() &&
                        uint64_t(header.Width) * uint64_t(header.Height) >= kCachedPixels;
    const uint64_t key = cached ? RasterKey(data) : 0;
    if (cached)
        if (SDL_Surface* kept = ReadRaster(key, header.Width, header.Height)) return kept;

    SDL_RWops* source = SDL_RWFromConstMem(data.data(), int(data.size()));
    if (!source) return refuse(Str("it cannot be read (", SDL_GetError(), ")"));
    SDL_Surface* decoded = svg ? IMG_LoadSVG_RW(source) : IMG_LoadPNG_RW(source);
    SDL_RWclose(source);
    if (!decoded) return refuse(Str("it cannot be decoded (", IMG_GetError(), ")"));
    // The declared size is read the way the decoder reads it; should the two ever differ, the
    // limit still holds for what was made.
    if (int width = decoded->w, height = decoded->h;
        width > ImageLimits::MaxSide || height > ImageLimits::MaxSide) {
        SDL_FreeSurface(decoded);
        return refuse(Str("it decodes to ", width, "x", height, " pixels; images are at most ",
                          ImageLimits::MaxSide, " pixels a side"));
    }
    // One pixel format for every sprite keeps uploads and colour handling uniform.
    SDL_Surface* converted = SDL_ConvertSurfaceFormat(decoded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(decoded);
    if (!converted) return refuse(Str("it cannot be converted (", SDL_GetError(), ")"));
    if (cached && converted->w == header.Width && converted->h == header.Height)
        WriteRaster(key, *converted);
    return converted;
}

}  // namespace

void Sprite::RegisterAssetKind() {
    if (Assets::HasLoader<Sprite>()) return;
    // Decoding reads the file and the raster cache alone: a boot decodes its pictures on workers
    // (Assets::LoadAhead). SDL_image starts its PNG decoder here, on the main thread, so that
    // no worker does it first.
    IMG_Init(IMG_INIT_PNG);
    Assets::Register<Sprite>(
        "sprite", {".png", ".svg"},
        [](const AssetFile& file) { return FromFile(file.File, std::string(file.Path)); },
        LoaderThread::Any);
}

std::shared_ptr<Sprite> LoadSprite(std::string_view path) {
    Sprite::RegisterAssetKind();
    return Assets::Load<Sprite>(path);
}

}  // namespace stage
