#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace stage {

// A 32-bit big-endian number at `bytes`, as PNG chunks and font tables store their lengths.
inline uint32_t ReadBigEndian32(const uint8_t* bytes) {
    return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 |
           uint32_t(bytes[3]);
}

// What a sprite's file may be. A decoded image takes 4 bytes a pixel, so a small file that
// declares a huge canvas would take gigabytes (20000x20000 is 1.6 GB, and more while it is
// converted), and a huge SVG stalls the frame that first draws it for many seconds. Both are
// refused before anything is decoded.
struct ImageLimits {
    static constexpr int MaxSide = 8192;
    static constexpr uintmax_t MaxFileBytes = uintmax_t(32) << 20;
};

// What an image file declares before it is decoded: its size in pixels, or why it cannot be
// decoded as a whole (Problem, worded for the author: "it is truncated: ...").
struct ImageHeader {
    int Width = 0, Height = 0;
    std::string Problem;
};

// A PNG's size from its IHDR chunk, once its chunks are seen to run whole up to IEND: libpng
// decodes a file cut after its pixel data without a word.
ImageHeader ReadPngHeader(std::span<const uint8_t> bytes);

// An SVG's canvas size as SDL2_image's SVG reader (nanosvg, at 96 dpi) will rasterise it, from
// the root <svg> element's width and height (px, pt, pc, mm, cm, in), else its viewBox. The
// document must be well-formed XML with <svg> at its root: nanosvg draws whatever part of a
// truncated file it got, silently. An SVG that declares no size is refused too, since its size
// would only be known by rasterising it.
ImageHeader ReadSvgHeader(std::span<const uint8_t> bytes);

}  // namespace stage
