#include "engine/render/TextLayout.h"

#include <linebreak.h>

#include <algorithm>
#include <cmath>

#include "engine/render/Font.h"

namespace stage {

namespace {

// How far before a line's start the line breaker is restarted: the rules look back over a few
// characters (spaces after a quotation mark, say), never over a mandatory break.
constexpr uint32_t kBreakContext = 16;

bool IsSpace(char32_t c) {
    return c == ' ' || c == '\t' || c == 0x3000 || c == 0xA0;
}

bool IsNewline(char32_t c) {
    return c == '\n' || c == '\r' || c == 0x2028 || c == 0x2029 || c == 0x85 || c == 0x0B ||
           c == 0x0C;
}

// Decodes one code point; malformed input becomes U+FFFD and consumes one byte.
char32_t DecodeOne(std::string_view s, size_t& i) {
    auto byte = [&](size_t k) { return uint8_t(s[k]); };
    uint8_t b0 = byte(i);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int length = b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC0 ? 2 : 0;
    if (length == 0 || i + length > s.size()) {
        ++i;
        return 0xFFFD;
    }
    char32_t c = b0 & (0x7F >> length);
    for (int k = 1; k < length; ++k) {
        uint8_t b = byte(i + k);
        if ((b & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        c = (c << 6) | (b & 0x3F);
    }
    i += length;
    return c;
}

bool LinebreakReady() {
    static bool ready = (init_linebreak(), true);
    return ready;
}

}  // namespace

void TextLayout::Set(std::string_view utf8, const Settings& settings) {
    LinebreakReady();
    bool sameSettings = _valid && settings == _settings;
    if (sameSettings && utf8 == _text) return;

    // Where the new text first differs from the old, on a code point boundary.
    size_t common = 0;
    if (sameSettings) {
        size_t limit = std::min(utf8.size(), _text.size());
        common = size_t(std::mismatch(utf8.begin(), utf8.begin() + limit, _text.begin()).first -
                        utf8.begin());
        while (common > 0 && common < utf8.size() && (uint8_t(utf8[common]) & 0xC0) == 0x80)
            --common;
    }
    bool extension = sameSettings && common == _text.size();
    uint32_t firstChange =
        uint32_t(std::lower_bound(_byteOffsets.begin(), _byteOffsets.end(), uint32_t(common)) -
                 _byteOffsets.begin());

    if (!sameSettings) {
        _settings = settings;
        _measureSize = std::max(1, int(std::lround(settings.FontSize)));
        _lineHeight =
            settings.Face ? settings.Face->LineHeight(_measureSize) * settings.LineSpacing : 0;
        _ascent = settings.Face ? settings.Face->Ascent(_measureSize) : 0;
        _lines.clear();
        firstChange = 0;
        common = 0;
    }
    _valid = true;

    // The line to lay out again from: the one holding the code point before the change (its
    // break opportunity may change). An edit that is not an extension may also move the end of
    // the line before, whose overflow point lies in the changed line.
    size_t fromLine = 0;
    if (firstChange > 0 && !_lines.empty()) {
        uint32_t probe = firstChange - 1;
        while (fromLine + 1 < _lines.size() && _lines[fromLine + 1].First <= probe)
            ++fromLine;
        if (!extension && fromLine > 0) --fromLine;
    }
    uint32_t fromCodepoint = _lines.empty() ? 0 : _lines[fromLine].First;
    if (firstChange < fromCodepoint) fromCodepoint = firstChange;

    // Typing onto the last line resumes its walk where it stopped instead of walking it again,
    // so a step costs the same at the end of a long line as at its start.
    uint32_t oldCount = uint32_t(_codepoints.size());
    bool resume = extension && oldCount > 0 && !_lines.empty() && fromLine + 1 == _lines.size() &&
                  _lines.back().End == oldCount && _lines.back().First < oldCount &&
                  !IsNewline(_codepoints[oldCount - 1]);

    _text.assign(utf8);
    Decode(_text, common, firstChange);
    // An extension changes only the verdict after the old last code point and those after it.
    FindBreaks(extension && firstChange > 0 ? firstChange - 1 : fromCodepoint);
    if (resume) {
        uint32_t lastBreak = UINT32_MAX;
        for (uint32_t i = oldCount; i > _lines.back().First; --i)
            if (_breaks[i - 1] == LINEBREAK_ALLOWBREAK) {
                lastBreak = i - 1;
                break;
            }
        Flow(fromLine, fromCodepoint,
             {oldCount, _penX[oldCount - 1] + _advance[oldCount - 1], lastBreak});
    } else {
        Flow(fromLine, fromCodepoint, {fromCodepoint, 0, UINT32_MAX});
    }
    Align(fromLine);
}

void TextLayout::Decode(std::string_view utf8, size_t fromByte, uint32_t fromCodepoint) {
    _codepoints.resize(fromCodepoint);
    _byteOffsets.resize(fromCodepoint);
    _advance.resize(fromCodepoint);
    for (size_t i = fromByte; i < utf8.size();) {
        _byteOffsets.push_back(uint32_t(i));
        char32_t c = DecodeOne(utf8, i);
        _codepoints.push_back(c);
        _advance.push_back(_settings.Face ? _settings.Face->Advance(c, _measureSize) : 0);
    }
    _penX.resize(_codepoints.size());
    _breaks.resize(_codepoints.size());
}

void TextLayout::FindBreaks(uint32_t from) {
    uint32_t count = uint32_t(_codepoints.size());
    if (from >= count) return;
    // Restart the breaker a little before `from`, but never before a mandatory break, after
    // which the rules start afresh.
    uint32_t start = from > kBreakContext ? from - kBreakContext : 0;
    for (uint32_t i = from; i > start; --i)
        if (_breaks[i - 1] == LINEBREAK_MUSTBREAK) {
            start = i;
            break;
        }
    // As large as the verdicts can be: its size swings between a few code points (typing) and
    // the whole text (a layout from the start, as a text measured at another width gets), and
    // growing it to each new whole exactly would allocate in every frame that types.
    if (_breakScratch.capacity() < _breaks.capacity()) _breakScratch.reserve(_breaks.capacity());
    _breakScratch.resize(count - start);
    static_assert(sizeof(char32_t) == sizeof(utf32_t));
    set_linebreaks_utf32(reinterpret_cast<const utf32_t*>(_codepoints.data() + start),
                         count - start, "zh", _breakScratch.data());
    std::copy(_breakScratch.begin() + (from - start), _breakScratch.end(), _breaks.begin() + from);
}

void TextLayout::Flow(size_t fromLine, uint32_t fromCodepoint, Walk start) {
    _lines.resize(fromLine);
    uint32_t count = uint32_t(_codepoints.size());
    if (count == 0) return;
    bool wrap = _settings.Wrap == TextWrap::Wrap && _settings.MaxWidth > 0;
    float maxWidth = _settings.MaxWidth;

    uint32_t lineStart = fromCodepoint;
    while (lineStart < count) {
        // Greedy: take code points until one that is not a space overflows, then end the line
        // at the last break opportunity before it (or before it, when the line has none).
        float pen = 0;
        uint32_t lastBreak = UINT32_MAX;  // the line may end after this code point
        uint32_t first = lineStart;
        if (lineStart == fromCodepoint && start.Index > lineStart) {
            pen = start.Pen;
            lastBreak = start.LastBreak;
            first = start.Index;
        }
        uint32_t end = count, next = count;
        for (uint32_t i = first; i < count; ++i) {
            char32_t c = _codepoints[i];
            _penX[i] = pen;
            ++_codepointsLaidOut;
            if (IsNewline(c)) {
                // A newline ends its line; "\r\n" is one break.
                end = i;
                next = i + 1;
                if (c == '\r' && next < count && _codepoints[next] == '\n') ++next;
                break;
            }
            float after = pen + _advance[i];
            if (wrap && after > maxWidth && i > lineStart && !IsSpace(c)) {
                if (lastBreak != UINT32_MAX) {
                    end = next = lastBreak + 1;
                } else {
                    end = next = i;
                }
                break;
            }
            pen = after;
            if (_breaks[i] == LINEBREAK_ALLOWBREAK) lastBreak = i;
        }
        // The width leaves out trailing spaces, which hang past the edge.
        float width = 0;
        for (uint32_t i = end; i > lineStart; --i)
            if (!IsSpace(_codepoints[i - 1])) {
                width = _penX[i - 1] + _advance[i - 1];
                break;
            }
        _lines.push_back({lineStart, end, width, 0});
        // A final newline opens an empty last line.
        if (next == count && IsNewline(_codepoints[count - 1]) && end < count)
            _lines.push_back({count, count, 0, 0});
        lineStart = next;
    }
}

void TextLayout::Align(size_t fromLine) {
    float box = _settings.MaxWidth;
    for (size_t k = fromLine; k < _lines.size(); ++k) {
        Line& line = _lines[k];
        switch (_settings.Align) {
            case HorizontalAlign::Left:
                line.Offset = 0;
                break;
            case HorizontalAlign::Center:
                line.Offset = (box - line.Width) / 2;
                break;
            case HorizontalAlign::Right:
                line.Offset = box - line.Width;
                break;
        }
    }
}

Vec2 TextLayout::Size() const {
    float width = 0;
    for (const Line& line : _lines)
        width = std::max(width, line.Width);
    return {width, float(_lines.size()) * _lineHeight};
}

}  // namespace stage
