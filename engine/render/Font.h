#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

struct SDL_Surface;
struct _TTF_Font;

namespace stage {

// A font face (SDL2_ttf) at any number of pixel sizes, with the metrics and the rasterised
// glyphs it has been asked for cached per size. Glyphs are rasterised once per (size, code
// point) for the life of the font; the renderers upload their own textures from them.
class Font {
public:
    static constexpr std::string_view AssetKind = "font";

    struct Glyph {
        SDL_Surface* Surface = nullptr;  // white, alpha-coverage; null for blank glyphs
        int Width = 0, Height = 0;       // of the surface: the advance by the font's height
    };

    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // The game's font: "Fonts/Default" under the resource root (.ttf, .ttc or .otf) if there is
    // one, else WenQuanYi Micro Hei from the system. A default font that is there but does not
    // open is one error naming it, and the system's font is used instead. Null, with one logged
    // error, when none opens.
    static std::shared_ptr<Font> Default();
    // A font at a resource path, through Assets as the "font" kind (cached by path); null, with
    // one error naming the path or the file, when it is missing, truncated or does not open.
    static std::shared_ptr<Font> Load(std::string_view path);
    // Opens a font file, checking first that it is whole. A file that is not a TrueType or
    // OpenType font (or collection), is cut short or does not open is one data error naming the
    // file, and gives null.
    static std::shared_ptr<Font> Open(const std::filesystem::path& file, std::string name);
    // Makes the "font" asset kind load through Open. Done when the program starts, in any program
    // that links this module's fonts; calling it again does nothing.
    static void RegisterAssetKind();

    const std::string& Name() const { return _name; }
    uint64_t Serial() const { return _serial; }

    // Metrics at a pixel size (rounded to whole pixels, at least 1).
    float Advance(char32_t codepoint, int pixelSize);
    float LineHeight(int pixelSize);
    float Ascent(int pixelSize);

    // The glyph rasterised at a pixel size; made on first use.
    const Glyph& GetGlyph(char32_t codepoint, int pixelSize);

    // How many glyphs this process has rasterised: typing must not raise it for glyphs shown.
    static uint64_t RasterisedCount();

private:
    struct Size;
    Font(std::filesystem::path file, std::string name);
    Size* At(int pixelSize);

    std::filesystem::path _file;
    std::string _name;
    uint64_t _serial = 0;
    std::unordered_map<int, std::unique_ptr<Size>> _sizes;
    bool _broken = false;  // the file did not open: logged once, draws nothing
};

}  // namespace stage
