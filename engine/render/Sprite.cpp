#include "engine/render/Sprite.h"

#include <SDL.h>
#include <SDL_image.h>

#include <atomic>
#include <cstring>

#include "engine/core/Log.h"
#include "engine/data/Assets.h"
#include "engine/render/TextureCache.h"

namespace stage {

namespace {
std::atomic<uint64_t> nextSerial{1};
}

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
    SDL_Surface* decoded = IMG_Load(file.c_str());
    if (!decoded) {
        Log::Error(Str("Sprite '", name, "' cannot be decoded from ", file.generic_string(), ": ",
                       IMG_GetError()));
        return nullptr;
    }
    // One pixel format for every sprite keeps uploads and colour handling uniform.
    SDL_Surface* converted = SDL_ConvertSurfaceFormat(decoded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(decoded);
    if (!converted) {
        Log::Error(Str("Sprite '", name, "' cannot be converted: ", SDL_GetError()));
        return nullptr;
    }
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
