#include "engine/render/ImageFile.h"

#include <expat.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>

#include "engine/core/Log.h"

namespace stage {

namespace {

// ---------------------------------------------------------------------------------------------
// PNG: an 8-byte signature, then chunks of (length, type, data, CRC) up to IEND.

constexpr std::array<uint8_t, 8> kPngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

ImageHeader Refused(std::string problem) {
    ImageHeader header;
    header.Problem = std::move(problem);
    return header;
}

// ---------------------------------------------------------------------------------------------
// SVG: only the root element's size attributes are read here; expat checks the whole document.

// A number as nanosvg reads it, with what follows it.
std::optional<double> ReadNumber(std::string_view& text) {
    while (!text.empty() && std::strchr(" \t\r\n", text.front()))
        text.remove_prefix(1);
    // from_chars takes no leading '+', which SVG allows.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || !std::isfinite(value)) return std::nullopt;
    text.remove_prefix(size_t(end - text.data()));
    return value;
}

// A width or height in pixels at 96 dpi. Percentages (of no viewport) and font-relative units
// read as 0 here, as they do in nanosvg, which then takes the viewBox's size.
double LengthInPixels(std::string_view text) {
    std::optional<double> value = ReadNumber(text);
    if (!value) return 0;
    while (!text.empty() && std::strchr(" \t\r\n", text.back()))
        text.remove_suffix(1);
    struct Unit {
        std::string_view Name;
        double Pixels;
    };
    constexpr Unit units[] = {{"", 1},          {"px", 1},         {"pt", 96.0 / 72},
                              {"pc", 96.0 / 6}, {"mm", 96 / 25.4}, {"cm", 96 / 2.54},
                              {"in", 96}};
    for (const Unit& unit : units)
        if (text == unit.Name) return *value * unit.Pixels;
    return 0;
}

// The width and height of a viewBox ("min-x min-y width height", commas allowed).
std::optional<std::pair<double, double>> ViewBoxSize(std::string_view text) {
    double numbers[4];
    for (double& number : numbers) {
        while (!text.empty() && std::strchr(" \t\r\n,", text.front()))
            text.remove_prefix(1);
        std::optional<double> value = ReadNumber(text);
        if (!value) return std::nullopt;
        number = *value;
    }
    return std::pair{numbers[2], numbers[3]};
}

struct SvgRoot {
    bool Seen = false;
    std::string Name;
    std::string Width, Height, ViewBox;
};

void XMLCALL OnStartElement(void* data, const XML_Char* name, const XML_Char** attributes) {
    auto& root = *static_cast<SvgRoot*>(data);
    if (root.Seen) return;
    root.Seen = true;
    root.Name = name;
    for (const XML_Char** attribute = attributes; attribute[0]; attribute += 2) {
        std::string_view key = attribute[0];
        if (key == "width") root.Width = attribute[1];
        if (key == "height") root.Height = attribute[1];
        if (key == "viewBox") root.ViewBox = attribute[1];
    }
}

struct FreeParser {
    void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};

// Whether expat stopped because the text ran out: what a file cut short looks like.
bool EndedEarly(XML_Error error) {
    return error == XML_ERROR_NO_ELEMENTS || error == XML_ERROR_UNCLOSED_TOKEN ||
           error == XML_ERROR_PARTIAL_CHAR || error == XML_ERROR_UNCLOSED_CDATA_SECTION;
}

// A canvas side as SDL2_image sizes its surface: the declared size rounded up.
int PixelSide(double side) {
    double rounded = std::ceil(side);
    return rounded > double(1 << 30) ? 1 << 30 : int(rounded);
}

}  // namespace

ImageHeader ReadPngHeader(std::span<const uint8_t> bytes) {
    if (bytes.size() < kPngSignature.size() ||
        !std::equal(kPngSignature.begin(), kPngSignature.end(), bytes.begin()))
        return Refused("it is not a PNG file (it does not start with the PNG signature)");

    ImageHeader header;
    size_t at = kPngSignature.size();
    bool first = true;
    while (true) {
        if (bytes.size() - at < 8)
            return Refused(Str("it is truncated: its data ends at byte ", bytes.size(),
                               " before the end of the image (the IEND chunk)"));
        uint32_t length = ReadBigEndian32(&bytes[at]);
        std::string_view type(reinterpret_cast<const char*>(&bytes[at + 4]), 4);
        if (length > 0x7FFFFFFFu) return Refused(Str("its chunk at byte ", at, " is damaged"));
        if (bytes.size() - at - 8 < uint64_t(length) + 4)
            return Refused(Str("it is truncated: its ", type, " chunk at byte ", at,
                               " runs to byte ", uint64_t(at) + 12 + length,
                               " and the file ends at byte ", bytes.size()));
        const uint8_t* data = &bytes[at + 8];
        if (first) {
            if (type != "IHDR" || length != 13)
                return Refused("it is damaged: a PNG starts with its IHDR chunk");
            header.Width = int(std::min<uint32_t>(ReadBigEndian32(data), 1u << 30));
            header.Height = int(std::min<uint32_t>(ReadBigEndian32(data + 4), 1u << 30));
            first = false;
        }
        if (type == "IEND") break;
        at += 12 + size_t(length);
    }
    if (header.Width == 0 || header.Height == 0)
        return Refused(Str("it declares a size of ", header.Width, "x", header.Height, " pixels"));
    return header;
}

ImageHeader ReadSvgHeader(std::span<const uint8_t> bytes) {
    std::unique_ptr<XML_ParserStruct, FreeParser> parser(XML_ParserCreate(nullptr));
    if (!parser) return Refused("it cannot be read (out of memory)");
    SvgRoot root;
    XML_SetUserData(parser.get(), &root);
    XML_SetStartElementHandler(parser.get(), OnStartElement);
    // Files are at most ImageLimits::MaxFileBytes, well within expat's int lengths.
    if (XML_Parse(parser.get(), reinterpret_cast<const char*>(bytes.data()), int(bytes.size()),
                  XML_TRUE) != XML_STATUS_OK) {
        XML_Error error = XML_GetErrorCode(parser.get());
        std::string where = Str("line ", XML_GetCurrentLineNumber(parser.get()), ", column ",
                                XML_GetCurrentColumnNumber(parser.get()));
        if (root.Seen && EndedEarly(error))
            return Refused(Str("it is truncated: it ends (", where, ") before its <", root.Name,
                               "> element is closed"));
        return Refused(
            Str("it is not well-formed XML (", where, ": ", XML_ErrorString(error), ")"));
    }
    if (root.Name != "svg") return Refused(Str("its root element is <", root.Name, ">, not <svg>"));

    // nanosvg's rules: a side given as a length wins; else the viewBox gives it.
    double width = LengthInPixels(root.Width), height = LengthInPixels(root.Height);
    if (auto box = ViewBoxSize(root.ViewBox)) {
        if (width == 0) width = box->first;
        if (height == 0) height = box->second;
    }
    if (width <= 0 || height <= 0)
        return Refused(
            "it declares no size: give its <svg> element a width and a height, or a viewBox");
    ImageHeader header;
    header.Width = PixelSide(width);
    header.Height = PixelSide(height);
    return header;
}

}  // namespace stage
