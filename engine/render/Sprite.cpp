#include "engine/render/Sprite.h"

#include <SDL.h>
#include <SDL_image.h>

#include <atomic>
#include <cctype>
#include <cstring>
#include <fstream>
#include <vector>

#include "engine/core/Log.h"
#include "engine/data/Assets.h"
#include "engine/data/DataError.h"
#include "engine/render/ImageFile.h"
#include "engine/render/TextureCache.h"

namespace stage {

namespace {
std::atomic<uint64_t> nextSerial{1};

// "50.0", one decimal place.
std::string Megabytes(uintmax_t bytes) {
    uintmax_t tenths = (bytes * 10 + (1 << 19)) >> 20;
    return Str(tenths / 10, ".", tenths % 10);
}
}  // namespace

Sprite::Sprite(SDL_Surface* surface, std::string name)
    : _surface(surface),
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
    auto refuse = [&](std::string_view why) -> std::shared_ptr<Sprite> {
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
    return std::shared_ptr<Sprite>(new Sprite(converted, std::move(name)));
}

void Sprite::RegisterAssetKind() {
    if (Assets::HasLoader<Sprite>()) return;
    Assets::Register<Sprite>("sprite", {".png", ".svg"}, [](const AssetFile& file) {
        return FromFile(file.File, std::string(file.Path));
    });
}

std::shared_ptr<Sprite> LoadSprite(std::string_view path) {
    Sprite::RegisterAssetKind();
    return Assets::Load<Sprite>(path);
}

}  // namespace stage
