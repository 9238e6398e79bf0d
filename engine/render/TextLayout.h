#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/data/Enum.h"

namespace stage {

class Font;

enum class HorizontalAlign { Left, Center, Right };
STAGE_ENUM(HorizontalAlign, Left, Center, Right)
enum class VerticalAlign { Top, Middle, Bottom };
STAGE_ENUM(VerticalAlign, Top, Middle, Bottom)
enum class TextWrap { Wrap, Overflow };
STAGE_ENUM(TextWrap, Wrap, Overflow)

// Lays UTF-8 text out in lines, in layout units (the font size is in the same units), wrapping
// at the line-break opportunities of Unicode's line breaking rules (libunibreak): English breaks
// between words, Chinese between characters, and a newline always breaks.
//
// Layout is incremental: when the new text shares a start with the old one (a line typed one
// character at a time), only the lines from the one holding the first change are laid out again,
// so the cost of a step does not grow with the length of the text.
class TextLayout {
public:
    struct Settings {
        Font* Face = nullptr;
        float FontSize = 36;
        float MaxWidth = 0;  // wrap width; 0 or less, or TextWrap::Overflow: no wrapping
        float LineSpacing = 1;
        TextWrap Wrap = TextWrap::Wrap;
        HorizontalAlign Align = HorizontalAlign::Left;

        bool operator==(const Settings&) const = default;
    };
    struct Line {
        uint32_t First = 0, End = 0;  // code point indices [First, End); End excludes the break
        float Width = 0;              // without trailing spaces
        float Offset = 0;             // from the box's left edge, by the alignment
    };

    // Lays out `utf8`. Cheap when nothing changed; incremental when only the end changed.
    void Set(std::string_view utf8, const Settings& settings);

    const Settings& GetSettings() const { return _settings; }
    const std::vector<char32_t>& Codepoints() const { return _codepoints; }
    // Pen position of each code point from its line's start.
    const std::vector<float>& PenX() const { return _penX; }
    const std::vector<Line>& Lines() const { return _lines; }
    float LineHeight() const { return _lineHeight; }
    float Ascent() const { return _ascent; }
    // Widest line by the number of lines times the line height.
    Vec2 Size() const;
    // The pixel size glyphs are measured at (the font size rounded).
    int MeasureSize() const { return _measureSize; }

    // Code points laid out since the layout was made (for tests and benchmarks of the
    // incremental path).
    uint64_t CodepointsLaidOut() const { return _codepointsLaidOut; }

private:
    void Decode(std::string_view utf8, size_t fromByte, uint32_t fromCodepoint);
    // Where a line's greedy walk starts: at the line's first code point with an empty pen, or
    // further on when a typed line resumes.
    struct Walk {
        uint32_t Index;
        float Pen;
        uint32_t LastBreak;
    };
    void FindBreaks(uint32_t from);
    void Flow(size_t fromLine, uint32_t fromCodepoint, Walk start);
    void Align(size_t fromLine);

    std::string _text;
    Settings _settings;
    std::vector<char32_t> _codepoints;
    std::vector<uint32_t> _byteOffsets;  // of each code point in _text
    std::vector<char> _breaks;           // libunibreak's verdict after each code point
    std::vector<float> _advance;
    std::vector<float> _penX;
    std::vector<Line> _lines;
    std::vector<char> _breakScratch;
    float _lineHeight = 0, _ascent = 0;
    int _measureSize = 0;
    uint64_t _codepointsLaidOut = 0;
    bool _valid = false;
};

}  // namespace stage
