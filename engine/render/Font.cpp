#include "engine/render/Font.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <atomic>
#include <cmath>
#include <map>

#include "engine/core/Log.h"
#include "engine/data/Assets.h"
#include "engine/data/ResourcePath.h"
#include "engine/render/TextureCache.h"

namespace stage {

namespace {

std::atomic<uint64_t> rasterised{0};
// Fonts and sprites share the serial space of the renderers' texture caches; fonts count down
// from the top so that the two never meet.
std::atomic<uint64_t> nextFontSerial{~uint64_t(0) >> 1};

constexpr const char* kSystemFonts[] = {
    "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",
    "/usr/share/fonts/wqy-microhei/wqy-microhei.ttc",
};

bool EnsureTtf() {
    static bool ready = [] {
        if (TTF_Init() == 0) return true;
        Log::Error(Str("The font library cannot start: ", TTF_GetError()));
        return false;
    }();
    return ready;
}

// Text names its font by resource path; lint checks such paths against this kind.
const bool kFontKindDeclared = (Assets::DeclareKind("font", {".ttf", ".ttc", ".otf"}), true);

int PixelSize(int size) {
    return size < 1 ? 1 : size;
}

}  // namespace

struct Font::Size {
    TTF_Font* Face = nullptr;
    float LineHeight = 0, Ascent = 0;
    std::unordered_map<char32_t, float> Advances;
    std::unordered_map<char32_t, Glyph> Glyphs;

    ~Size() {
        for (auto& [codepoint, glyph] : Glyphs)
            SDL_FreeSurface(glyph.Surface);
        if (Face) TTF_CloseFont(Face);
    }
};

Font::Font(std::filesystem::path file, std::string name)
    : _file(std::move(file)), _name(std::move(name)), _serial(nextFontSerial--) {}

Font::~Font() {
    ForgetTextures(_serial);
}

std::shared_ptr<Font> Font::Default() {
    // Keyed by file, as tests change the resource root.
    static std::map<std::filesystem::path, std::shared_ptr<Font>> opened;
    static bool reportedNone = false;
    std::filesystem::path file;
    std::string name;
    if (auto authored = ResourcePath::Find("Fonts/Default", {".ttf", ".ttc", ".otf"})) {
        file = *authored;
        name = "Fonts/Default";
    } else {
        std::error_code error;
        for (const char* system : kSystemFonts)
            if (std::filesystem::is_regular_file(system, error)) {
                file = system;
                name = system;
                break;
            }
    }
    if (file.empty()) {
        if (!reportedNone)
            Log::Error(Str("No font: neither Fonts/Default under ",
                           ResourcePath::Root().generic_string(),
                           " nor WenQuanYi Micro Hei (fonts-wqy-microhei) is installed"));
        reportedNone = true;
        return nullptr;
    }
    auto& font = opened[file];
    if (!font) font = std::shared_ptr<Font>(new Font(file, name));
    if (!font->At(1)) return nullptr;
    return font;
}

std::shared_ptr<Font> Font::Load(std::string_view path) {
    static std::map<std::string, std::shared_ptr<Font>, std::less<>> opened;
    if (auto found = opened.find(path); found != opened.end()) return found->second;
    std::shared_ptr<Font> font;
    if (auto file = ResourcePath::Find(path, {".ttf", ".ttc", ".otf"})) {
        font = std::shared_ptr<Font>(new Font(*file, std::string(path)));
        if (!font->At(1)) font.reset();
    } else {
        Log::Error(Str("No font at resource path '", path, "' (looked for .ttf, .ttc, .otf under ",
                       ResourcePath::Root().generic_string(), ")"));
    }
    opened.emplace(std::string(path), font);
    return font;
}

Font::Size* Font::At(int pixelSize) {
    if (_broken) return nullptr;
    pixelSize = PixelSize(pixelSize);
    auto& slot = _sizes[pixelSize];
    if (slot) return slot.get();
    if (!EnsureTtf()) {
        _broken = true;
        return nullptr;
    }
    TTF_Font* face = TTF_OpenFontIndex(_file.c_str(), pixelSize, 0);
    if (!face) {
        Log::Error(Str("Font '", _name, "' cannot be opened: ", TTF_GetError()));
        _broken = true;
        _sizes.erase(pixelSize);
        return nullptr;
    }
    slot = std::make_unique<Size>();
    slot->Face = face;
    slot->LineHeight = float(TTF_FontLineSkip(face));
    slot->Ascent = float(TTF_FontAscent(face));
    return slot.get();
}

float Font::Advance(char32_t codepoint, int pixelSize) {
    if (codepoint < 0x20) return 0;
    Size* size = At(pixelSize);
    if (!size) return 0;
    auto [entry, added] = size->Advances.try_emplace(codepoint, 0.0f);
    if (added) {
        int minX, maxX, minY, maxY, advance = 0;
        if (TTF_GlyphMetrics32(size->Face, Uint32(codepoint), &minX, &maxX, &minY, &maxY,
                               &advance) == 0)
            entry->second = float(advance);
    }
    return entry->second;
}

float Font::LineHeight(int pixelSize) {
    Size* size = At(pixelSize);
    return size ? size->LineHeight : 0;
}

float Font::Ascent(int pixelSize) {
    Size* size = At(pixelSize);
    return size ? size->Ascent : 0;
}

const Font::Glyph& Font::GetGlyph(char32_t codepoint, int pixelSize) {
    static const Glyph blank;
    Size* size = At(pixelSize);
    if (!size || codepoint < 0x20) return blank;
    auto [entry, added] = size->Glyphs.try_emplace(codepoint);
    if (added) {
        ++rasterised;
        SDL_Surface* surface =
            TTF_RenderGlyph32_Blended(size->Face, Uint32(codepoint), SDL_Color{255, 255, 255, 255});
        if (surface) entry->second = {surface, surface->w, surface->h};
    }
    return entry->second;
}

uint64_t Font::RasterisedCount() {
    return rasterised;
}

}  // namespace stage
