/*
 * Checks that a font file is whole, opens it with SDL_ttf, and hands out metrics and glyph
 * surfaces cached per pixel size. Loading by path goes through the asset system into Open, which
 * checks the bytes and tries the face once; the system font skips Open and is tried with At
 * instead. Each metric or glyph request passes through At, which opens the file again for a size
 * it has not seen. The first failure in At marks the whole font broken, and from then on requests
 * get zeros or a blank glyph.
 */
#include "engine/render/Font.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <atomic>
#include <cmath>
#include <fstream>
#include <iterator>
#include <span>
#include <vector>

#include "engine/core/Log.h"
#include "engine/data/Assets.h"
#include "engine/data/DataError.h"
#include "engine/data/Lint.h"
#include "engine/data/ResourcePath.h"
#include "engine/render/ImageFile.h"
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

// The static initialiser runs once per process, so a failed start is logged once, remembered, and
// not tried again.
bool EnsureTtf() {
    static bool ready = [] {
        if (TTF_Init() == 0) return true;
        Log::Error(Str("The font library cannot start: ", TTF_GetError()));
        return false;
    }();
    return ready;
}

// Why one font's table directory (at `at`) does not fit in the file, or empty.
std::string TableProblem(std::span<const uint8_t> bytes, size_t at) {
    // The size is tested first because the subtraction is unsigned and would wrap for a file under
    // 12 bytes. Comparing `at` with size - 12 also avoids an overflow in at + 12.
    if (bytes.size() < 12 || at > bytes.size() - 12)
        return Str("it is truncated: its table directory at byte ", at, " is cut off");
    size_t tables = size_t(bytes[at + 4]) << 8 | bytes[at + 5];
    if (tables == 0) return "it holds no tables";
    // Each directory record takes 16 bytes after the 12-byte header: 10 tables need 172 bytes from
    // `at`. Dividing the room left keeps the test free of overflow, and the loop below may then
    // index every record.
    if ((bytes.size() - at - 12) / 16 < tables)
        return Str("it is truncated: its table directory at byte ", at, " is cut off");
    for (size_t i = 0; i < tables; ++i) {
        const uint8_t* record = &bytes[at + 12 + i * 16];
        std::string_view tag(reinterpret_cast<const char*>(record), 4);
        // Offsets count from the start of the file, not from `at`, so fonts inside a collection
        // are checked the same way. The sum is 64-bit: offset 0xFFFFFFF0 plus length 0x20 gives
        // 0x100000010, where 32 bits would wrap to 0x10 and pass.
        uint64_t end = uint64_t(ReadBigEndian32(record + 8)) + ReadBigEndian32(record + 12);
        if (end > bytes.size())
            return Str("it is truncated: its '", tag, "' table ends at byte ", end,
                       " and the file at ", bytes.size());
    }
    return {};
}

// Why a font file cannot be used whole, or empty. FreeType opens a font cut short and leaves the
// glyphs past the cut blank, so every table that the directory of each font names must lie
// inside the file.
std::string FontFileProblem(std::span<const uint8_t> bytes) {
    if (bytes.size() < 12) return "it is not a TrueType or OpenType font (it is too short)";
    uint32_t tag = ReadBigEndian32(bytes.data());
    constexpr uint32_t kTrueType = 0x00010000, kOpenType = 0x4F54544F /* OTTO */,
                       kApple = 0x74727565 /* true */, kCollection = 0x74746366 /* ttcf */;
    if (tag == kTrueType || tag == kOpenType || tag == kApple) return TableProblem(bytes, 0);
    if (tag != kCollection) return "it is not a TrueType or OpenType font";
    uint64_t fonts = ReadBigEndian32(&bytes[8]);
    if (fonts == 0) return "it is a font collection without fonts";
    // The offsets, four bytes each, follow a 12-byte header: a 20-byte file has room for two, so a
    // count of three is refused before the loop reads past the end.
    if ((bytes.size() - 12) / 4 < fonts) return "it is truncated: its list of fonts is cut off";
    for (uint64_t i = 0; i < fonts; ++i)
        if (std::string problem = TableProblem(bytes, ReadBigEndian32(&bytes[12 + i * 4]));
            !problem.empty())
            return problem;
    return {};
}

// Text names its font by resource path: lint checks such paths against this kind and decodes
// the fonts they name, and the default font the engine looks for by itself.
const bool kFontKindRegistered = [] {
    Font::RegisterAssetKind();
    Lint::AddEngineAsset("font", "Fonts/Default");
    return true;
}();

int PixelSize(int size) {
    return size < 1 ? 1 : size;
}

}  // namespace

// Everything cached for one pixel size. It owns the open face and the glyph surfaces, so surfaces
// handed out by GetGlyph last only as long as the font.
struct Font::Size {
    TTF_Font* Face = nullptr;
    float LineHeight = 0, Ascent = 0;
    std::unordered_map<char32_t, float> Advances;
    std::unordered_map<char32_t, Glyph> Glyphs;

    ~Size() {
        // Blank glyphs hold a null surface, which SDL_FreeSurface ignores.
        for (auto& [codepoint, glyph] : Glyphs)
            SDL_FreeSurface(glyph.Surface);
        if (Face) TTF_CloseFont(Face);
    }
};

Font::Font(std::filesystem::path file, std::string name)
    : _file(std::move(file)), _name(std::move(name)), _serial(nextFontSerial--) {}

// Textures made from this font's glyphs are filed under its serial, so they are dropped along with
// it.
Font::~Font() {
    ForgetTextures(_serial);
}

std::shared_ptr<Font> Font::Default() {
    // The content's own default font, when it has one that opens. A broken one is reported
    // (once: loads are cached) and the system's font keeps the text readable.
    std::vector<std::string> extensions = Assets::Extensions(AssetKind);
    // Looked up before loading, so that content without a default font falls through to the
    // system's without an error.
    if (ResourcePath::Locate("Fonts/Default", extensions).Outcome !=
        ResourceLookup::Result::Missing)
        if (std::shared_ptr<Font> font = Load("Fonts/Default")) return font;

    static std::shared_ptr<Font> system;
    static bool reportedNone = false;
    if (system) return system;
    // Passing an error code makes is_regular_file return false for a path it cannot examine, where
    // the other overload would throw.
    std::error_code error;
    for (const char* file : kSystemFonts) {
        if (!std::filesystem::is_regular_file(file, error)) continue;
        system = std::shared_ptr<Font>(new Font(file, file));
        if (!system->At(1)) system.reset();
        return system;
    }
    if (!reportedNone)
        Log::Error(Str("No font: neither Fonts/Default under ",
                       ResourcePath::Root().generic_string(),
                       " nor WenQuanYi Micro Hei (fonts-wqy-microhei) is installed"));
    reportedNone = true;
    return nullptr;
}

void Font::RegisterAssetKind() {
    if (Assets::HasLoader<Font>()) return;
    Assets::Register<Font>("font", {".ttf", ".ttc", ".otf"}, [](const AssetFile& file) {
        return Open(file.File, std::string(file.Path));
    });
}

// Registers first, so that a load made during static initialisation works even if this file's own
// initialiser has not run yet.
std::shared_ptr<Font> Font::Load(std::string_view path) {
    RegisterAssetKind();
    return Assets::Load<Font>(path);
}

std::shared_ptr<Font> Font::Open(const std::filesystem::path& file, std::string name) {
    auto refuse = [&](std::string_view why) -> std::shared_ptr<Font> {
        ReportDataError({file.generic_string(), "", Str("cannot load the font: ", why)});
        return nullptr;
    };
    std::vector<uint8_t> bytes;
    {
        std::ifstream in(file, std::ios::binary);
        if (!in) return refuse("it cannot be read");
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    if (std::string problem = FontFileProblem(bytes); !problem.empty()) return refuse(problem);
    if (!EnsureTtf()) return nullptr;
    // Opened at size 1 only to prove that it opens; At opens the faces that are used, by path, so
    // the file must stay in place. Index 0 picks the first font of a collection.
    TTF_Font* face = TTF_OpenFontIndex(file.c_str(), 1, 0);
    if (!face) return refuse(Str("it does not open (", TTF_GetError(), ")"));
    TTF_CloseFont(face);
    return std::shared_ptr<Font>(new Font(file, std::move(name)));
}

Font::Size* Font::At(int pixelSize) {
    if (_broken) return nullptr;
    pixelSize = PixelSize(pixelSize);
    auto& slot = _sizes[pixelSize];
    if (slot) return slot.get();
    // Needed here too, since a system font reaches this point without passing through Open.
    if (!EnsureTtf()) {
        _broken = true;
        return nullptr;
    }
    TTF_Font* face = TTF_OpenFontIndex(_file.c_str(), pixelSize, 0);
    if (!face) {
        ReportDataError({_file.generic_string(), "",
                         Str("cannot load the font at ", pixelSize, " pixels: ", TTF_GetError())});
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
    // The entry starts at 0 and stays so when the metrics call fails, so a failing code point is
    // not asked for again.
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
    // A glyph that cannot be rasterised stays cached as blank and is counted once. The returned
    // reference survives later insertions, because unordered_map does not move its elements when
    // it rehashes.
    auto [entry, added] = size->Glyphs.try_emplace(codepoint);
    if (added) {
        ++rasterised;
        // Rendered in white so that a colour modulation on the texture gives the text's colour,
        // and one surface serves every tint.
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
