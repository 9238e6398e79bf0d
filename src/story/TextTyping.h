#pragma once

#include <cstddef>
#include <string_view>

namespace Novels {

// Typing counts a line in UTF-16 code units, as the authoring tools and the typing speed do: a
// Chinese character is one unit, a character beyond the Basic Multilingual Plane (most emoji)
// two. The text itself is UTF-8. Bytes that are not well-formed UTF-8 count one unit each (the
// text widget shows each as one replacement character).

// The line's length in UTF-16 code units.
size_t Utf16Length(std::string_view utf8);

// The bytes of the longest prefix of a text that holds whole characters only and at most a
// given number of UTF-16 code units. A count that ends inside a surrogate pair gives the text up
// to the character before it: a typed line never shows half a character.
//
// Typing asks for 0, 1, 2, ... units in turn, so the cursor walks forward from where it last
// stopped and each step costs the same however long the line is; asking for fewer units than
// before walks again from the start.
class Utf16Prefix {
public:
    // Borrows the text, which must outlive the cursor.
    explicit Utf16Prefix(std::string_view utf8) : _text(utf8) {}

    std::string_view Take(size_t units);

private:
    std::string_view _text;
    size_t _bytes = 0;  // bytes of whole characters walked so far
    size_t _units = 0;  // their UTF-16 code units
};

}  // namespace Novels
