#include "story/TextTyping.h"

#include <cstdint>

namespace Novels {

namespace {

struct Character {
    size_t Bytes;
    size_t Units;
};

bool IsContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// The character that starts at `at`. A sequence that is cut short, overlong, a surrogate written
// as UTF-8, or past U+10FFFF is one byte of one unit, so the walk always moves and never splits
// a well-formed character.
Character Next(std::string_view text, size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    size_t length = 0;
    uint32_t min = 0;
    uint32_t code = 0;
    if (lead < 0x80) return {1, 1};
    if ((lead & 0xE0) == 0xC0) {
        length = 2, min = 0x80, code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, min = 0x800, code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, min = 0x10000, code = lead & 0x07;
    } else {
        return {1, 1};
    }
    if (at + length > text.size()) return {1, 1};
    for (size_t i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[at + i]);
        if (!IsContinuation(byte)) return {1, 1};
        code = (code << 6) | (byte & 0x3F);
    }
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return {1, 1};
    return {length, code >= 0x10000 ? 2u : 1u};
}

}  // namespace

size_t Utf16Length(std::string_view utf8) {
    size_t units = 0;
    for (size_t at = 0; at < utf8.size();) {
        Character c = Next(utf8, at);
        at += c.Bytes;
        units += c.Units;
    }
    return units;
}

std::string_view Utf16Prefix::Take(size_t units) {
    if (units < _units) _bytes = 0, _units = 0;
    while (_bytes < _text.size()) {
        Character c = Next(_text, _bytes);
        if (_units + c.Units > units) break;
        _bytes += c.Bytes;
        _units += c.Units;
    }
    return _text.substr(0, _bytes);
}

}  // namespace Novels
