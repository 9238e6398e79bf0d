#pragma once

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Rect.h"
#include "engine/ui/RectTransform.h"

namespace stage::test {

// A UI rect of `size` with its lower left corner at `bottomLeft` of its parent's lower left.
inline RectTransform& PlaceRect(SceneObject& object, Vec2 bottomLeft, Vec2 size) {
    auto& rect = object.AddBehaviour<RectTransform>();
    rect.SetAnchors({0, 0}, {0, 0});
    rect.SetPivot({0, 0});
    rect.SetAnchoredPosition(bottomLeft);
    rect.SetSizeDelta(size);
    return rect;
}

// A decoded screenshot, read back with screen coordinates (origin bottom left).
struct Picture {
    int Width = 0, Height = 0;
    std::vector<uint8_t> Rgb;

    static Picture Load(const std::filesystem::path& file) {
        Picture picture;
        SDL_Surface* loaded = IMG_Load(file.c_str());
        if (!loaded) return picture;
        SDL_Surface* rgb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGB24, 0);
        SDL_FreeSurface(loaded);
        picture.Width = rgb->w;
        picture.Height = rgb->h;
        picture.Rgb.resize(size_t(rgb->w) * rgb->h * 3);
        for (int row = 0; row < rgb->h; ++row)
            std::memcpy(picture.Rgb.data() + size_t(row) * rgb->w * 3,
                        static_cast<uint8_t*>(rgb->pixels) + size_t(row) * rgb->pitch,
                        size_t(rgb->w) * 3);
        SDL_FreeSurface(rgb);
        return picture;
    }

    const uint8_t* At(int x, int y) const {
        return Rgb.data() + (size_t(Height - 1 - y) * Width + x) * 3;
    }

    // The bounding box of the pixels that pass `test`, and how many there are.
    template <typename Test>
    std::pair<Rect, int> Find(Test test) const {
        int minX = Width, minY = Height, maxX = -1, maxY = -1, count = 0;
        for (int y = 0; y < Height; ++y)
            for (int x = 0; x < Width; ++x)
                if (test(At(x, y))) {
                    ++count;
                    minX = std::min(minX, x);
                    maxX = std::max(maxX, x);
                    minY = std::min(minY, y);
                    maxY = std::max(maxY, y);
                }
        if (count == 0) return {{}, 0};
        return {Rect{float(minX), float(minY), float(maxX - minX + 1), float(maxY - minY + 1)},
                count};
    }
};

}  // namespace stage::test
