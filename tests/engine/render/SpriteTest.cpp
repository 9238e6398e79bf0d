#include "engine/render/Sprite.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/data/Assets.h"
#include "engine/data/DataError.h"
#include "engine/render/ImageFile.h"
#include "engine/render/SpriteDisplay.h"
#include "engine/ui/Image.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"

namespace stage {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// A resource root of its own in a temporary folder, with image files written by the test.
class SpriteFileTest : public ::testing::Test {
protected:
    void Write(const std::string& name, const std::string& bytes) { _root.Write(name, bytes); }
    std::string Svg(const std::string& rootAttributes) {
        return "<svg xmlns=\"http://www.w3.org/2000/svg\" " + rootAttributes +
               ">\n  <rect x=\"1\" y=\"1\" width=\"8\" height=\"8\" fill=\"#c9a45c\"/>\n"
               "  <circle cx=\"5\" cy=\"5\" r=\"3\" fill=\"#203050\"/>\n</svg>\n";
    }
    // A real PNG of noise (so that it does not compress to nothing), as SDL2_image writes it.
    std::string Png(int width, int height) {
        SDL_Surface* surface =
            SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
        std::mt19937 random(7);
        auto* pixels = static_cast<uint8_t*>(surface->pixels);
        for (int i = 0; i < surface->pitch * height; ++i)
            pixels[i] = uint8_t(random());
        fs::path file = _root / "scratch.png";
        EXPECT_EQ(IMG_SavePNG(surface, file.c_str()), 0) << IMG_GetError();
        SDL_FreeSurface(surface);
        std::ifstream in(file, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        fs::remove(file);
        return bytes;
    }

    testsupport::TempResourceRoot _root{"stage-sprites"};
};

// The canvas size read before decoding must be the size the decoder then makes, or the limit
// would guard a different number from the one that is allocated.
TEST_F(SpriteFileTest, TheDeclaredSvgSizeIsTheDecodedSize) {
    const struct {
        const char* Root;
        int Width, Height;
    } cases[] = {
        {"width=\"64\" height=\"32\"", 64, 32},
        {"width=\"64px\" height=\"32.5px\"", 64, 33},
        {"width=\"1in\" height=\"2.54cm\"", 96, 96},
        {"width=\"72pt\" height=\"6pc\"", 96, 96},
        {"width=\"25.4mm\" viewBox=\"0 0 10 20\"", 96, 20},
        {"viewBox=\"0 0 40 30\"", 40, 30},
        {"width=\"100%\" height=\"100%\" viewBox=\"0,0,50,20\"", 50, 20},
        {"width=\"8192\" height=\"1\"", 8192, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Root);
        std::string svg = Svg(c.Root);
        ImageHeader header =
            ReadSvgHeader({reinterpret_cast<const uint8_t*>(svg.data()), svg.size()});
        ASSERT_EQ(header.Problem, "");
        EXPECT_EQ(header.Width, c.Width);
        EXPECT_EQ(header.Height, c.Height);

        Write("Art/Sized.svg", svg);
        Assets::ClearCache();
        DataErrorCollector errors;
        std::shared_ptr<Sprite> sprite = LoadSprite("Art/Sized");
        ASSERT_TRUE(sprite) << errors.Joined();
        EXPECT_EQ(sprite->Width(), header.Width);
        EXPECT_EQ(sprite->Height(), header.Height);
    }
}

// Each bad file: no sprite, one error naming the file and saying what is wrong, and only once.
TEST_F(SpriteFileTest, ABadImageIsOneErrorNamingTheFile) {
    std::string svg = Svg("width=\"64\" height=\"32\"");
    std::string png = Png(48, 40);
    std::string random(4000, '\0');
    std::mt19937 noise(11);
    for (char& byte : random)
        byte = char(noise());
    // A PNG that declares a huge canvas over a few bytes of pixels: the header is all it needs.
    std::string hugePng = png;
    hugePng.replace(16, 8, std::string("\x00\x00\x4e\x20\x00\x00\x4e\x20", 8));
    // Damaged pixel data inside whole chunks: only the decoder can tell.
    std::string damagedPng = png;
    for (size_t i = 60; i < 90; ++i)
        damagedPng[i] = char(~damagedPng[i]);

    // Kept narrow: should the check ever fail, the test must not rasterise gigabytes.
    Write("Art/HugeCanvas.svg", Svg("width=\"20000\" height=\"300\""));
    Write("Art/HugeInches.svg", Svg("width=\"100in\" height=\"1in\""));
    Write("Art/WideViewBox.svg", Svg("viewBox=\"0 0 8193 10\""));
    Write("Art/CutSvg.svg", svg.substr(0, svg.size() / 2));
    Write("Art/CutAfterRoot.svg", svg.substr(0, svg.rfind("</svg>")));
    Write("Art/RandomSvg.svg", random);
    Write("Art/NotSvg.svg", "<html><body>a page</body></html>");
    Write("Art/Unsized.svg", Svg(""));
    Write("Art/CutPng.png", png.substr(0, png.size() / 2));
    Write("Art/NoEnd.png", png.substr(0, png.size() - 12));
    Write("Art/HugePng.png", hugePng);
    Write("Art/DamagedPng.png", damagedPng);
    Write("Art/TextPng.png", "just some text");
    Write("Art/Big.svg", "");
    fs::resize_file(_root / "Art/Big.svg", ImageLimits::MaxFileBytes + (1 << 20));

    const struct {
        const char* Path;
        const char* File;
        const char* Says;
    } cases[] = {
        {"Art/HugeCanvas", "Art/HugeCanvas.svg",
         "it is 20000x300 pixels; images are at most 8192 pixels a side"},
        {"Art/HugeInches", "Art/HugeInches.svg", "it is 9600x96 pixels"},
        {"Art/WideViewBox", "Art/WideViewBox.svg", "it is 8193x10 pixels"},
        {"Art/Big", "Art/Big.svg", "the file is 33.0 MB; image files are at most 32.0 MB"},
        {"Art/CutSvg", "Art/CutSvg.svg", "it is truncated: it ends (line "},
        {"Art/CutAfterRoot", "Art/CutAfterRoot.svg", "before its <svg> element is closed"},
        {"Art/RandomSvg", "Art/RandomSvg.svg", "it is not well-formed XML (line 1"},
        {"Art/NotSvg", "Art/NotSvg.svg", "its root element is <html>, not <svg>"},
        {"Art/Unsized", "Art/Unsized.svg", "it declares no size"},
        {"Art/CutPng", "Art/CutPng.png", "it is truncated: its IDAT chunk"},
        {"Art/NoEnd", "Art/NoEnd.png", "before the end of the image (the IEND chunk)"},
        {"Art/HugePng", "Art/HugePng.png", "it is 20000x20000 pixels"},
        {"Art/DamagedPng", "Art/DamagedPng.png", "it cannot be decoded"},
        {"Art/TextPng", "Art/TextPng.png", "it is not a PNG file"},
    };
    Assets::ClearCache();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Path);
        DataErrorCollector errors;
        EXPECT_FALSE(LoadSprite(c.Path));
        EXPECT_FALSE(LoadSprite(c.Path));
        ASSERT_EQ(errors.Errors().size(), 1u) << errors.Joined();
        EXPECT_EQ(errors.Errors()[0].File, (_root / c.File).generic_string());
        EXPECT_THAT(errors.Errors()[0].Message, HasSubstr(c.Says));
    }
}

// A large drawing is rasterised once and read back from the cache at the next load; a changed
// file or a damaged cache file is rasterised again, never shown stale. Pixels released after an
// upload come back from the file.
TEST_F(SpriteFileTest, ALargeDrawingIsKeptRasterisedUntilItsFileChanges) {
    testsupport::TempFolder cache{"stage-raster-cache"};
    Sprite::SetRasterCache(cache.Path());
    auto drawing = [](const char* fill) {
        return std::string(
                   "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"640\" "
                   "height=\"480\"><rect width=\"640\" height=\"480\" fill=\"") +
               fill + "\"/><circle cx=\"320\" cy=\"240\" r=\"200\" fill=\"#203050\"/></svg>";
    };
    auto pixels = [](const Sprite& sprite) {
        const SDL_Surface* surface = sprite.Surface();
        const auto* bytes = static_cast<const uint8_t*>(surface->pixels);
        return std::vector<uint8_t>(bytes, bytes + size_t(surface->pitch) * surface->h);
    };
    auto load = [&] {
        Assets::ClearCache();
        std::shared_ptr<Sprite> sprite = LoadSprite("Art/Backdrop");
        EXPECT_TRUE(sprite);
        return sprite ? pixels(*sprite) : std::vector<uint8_t>();
    };
    auto cacheFiles = [&] {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(cache.Path()))
            files.push_back(entry.path());
        return files;
    };

    Write("Art/Backdrop.svg", drawing("#c9a45c"));
    const std::vector<uint8_t> first = load();
    ASSERT_EQ(cacheFiles().size(), 1u) << "the drawing is kept after its first rasterising";
    EXPECT_EQ(first[0], 0xc9) << "top-left pixel, red";
    EXPECT_EQ(load(), first) << "read back";

    Write("Art/Backdrop.svg", drawing("#5cc9a4"));
    const std::vector<uint8_t> changed = load();
    EXPECT_EQ(changed[0], 0x5c) << "a changed file is drawn again, not read stale";
    EXPECT_EQ(cacheFiles().size(), 2u);

    for (const fs::path& file : cacheFiles())
        fs::resize_file(file, 1000);
    EXPECT_EQ(load(), changed) << "a cut cache file is drawn again";

    // Released pixels are read from the file again when asked for.
    Assets::ClearCache();
    std::shared_ptr<Sprite> sprite = LoadSprite("Art/Backdrop");
    ASSERT_TRUE(sprite);
    sprite->ReleasePixels();
    EXPECT_EQ(pixels(*sprite), changed);
    Sprite::SetRasterCache({});
}

// A picture whose path names no file is said when the object holding it becomes active or is
// given it, though nothing draws it (a headless run draws no frame), once, at the place content
// named it. A path that names a file is not decoded for the check: the undecodable one here
// would say so if it were.
TEST_F(SpriteFileTest, APictureThatNamesNoFileIsSaidWhenItsHolderIsEnabledNotWhenDrawn) {
    Write("Art/NotDecoded.png", "just some text");
    const std::string missing = "no sprite at resource path 'Art/Gone'";
    const struct {
        const char* Name;
        const char* Path;
        bool Display;   // a SpriteDisplay, else a UI Image
        bool Inactive;  // made on an inactive object, then activated
        bool SetLater;  // given the path by SetSprite once active
        bool Said;
    } cases[] = {
        {"display enabled", "Art/Gone", true, false, false, true},
        {"image enabled", "Art/Gone", false, false, false, true},
        {"display given it", "Art/Gone", true, false, true, true},
        {"image given it", "Art/Gone", false, false, true, true},
        {"display activated", "Art/Gone", true, true, false, true},
        {"a file there, not decoded", "Art/NotDecoded", true, false, false, false},
        {"an image on a file, not decoded", "Art/NotDecoded", false, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Assets::ClearCache();
        Assets::NoteNamedAt("sprite", "Art/Gone", "Scenes/Boat.json", "/Root/Behaviours/0/Sprite");
        testsupport::LogCapture log;
        Scene scene;
        SceneObject& object = scene.CreateObject("Holder");
        if (c.Inactive) object.SetActive(false);
        SpriteDisplay* display = nullptr;
        Image* image = nullptr;
        if (c.Display) {
            display = &object.AddBehaviour<SpriteDisplay>();
            if (!c.SetLater) display->SetSprite(AssetRef<Sprite>(std::string(c.Path)));
        } else {
            image = &object.AddBehaviour<Image>();
            if (!c.SetLater) image->SetSprite(AssetRef<Sprite>(std::string(c.Path)));
        }
        if (c.Inactive) {
            EXPECT_EQ(log.Count(LogKind::Error), 0) << log.All();
            object.SetActive(true);
        }
        if (c.SetLater) {
            if (display) display->SetSprite(AssetRef<Sprite>(std::string(c.Path)));
            if (image) image->SetSprite(AssetRef<Sprite>(std::string(c.Path)));
        }
        // A second holder of the same path says nothing more.
        scene.CreateObject("Another").AddBehaviour<SpriteDisplay>().SetSprite(
            AssetRef<Sprite>(std::string(c.Path)));
        if (c.Said) {
            // Said before anything draws it, and not again by the draw's lookup.
            ASSERT_EQ(log.Errors().size(), 1u) << log.All();
            EXPECT_THAT(log.Errors()[0],
                        HasSubstr("Scenes/Boat.json at /Root/Behaviours/0/Sprite: " + missing));
            EXPECT_FALSE(LoadSprite(c.Path));
            EXPECT_EQ(log.Errors().size(), 1u) << log.All();
        } else {
            EXPECT_EQ(log.Count(LogKind::Error), 0) << log.All();
        }
    }
}

}  // namespace
}  // namespace stage
