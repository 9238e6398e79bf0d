/*
 * Turns JSON text or files into values, and words values and failures for messages. Reading a file
 * hands its whole text to the parsing function, which measures nesting first and runs the
 * library's parser only on text within the limit. A failure adds one error for the file as a whole
 * and gives no value; parse exceptions end here.
 */
#include "engine/data/Json.h"

#include <fstream>
#include <sstream>

#include "engine/core/Log.h"

namespace stage {

std::string DescribeJson(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null:
            return "null";
        case Json::value_t::boolean:
            return Str("a boolean (", value.get<bool>() ? "true" : "false", ")");
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
        case Json::value_t::number_float:
            return Str("a number (", value.dump(), ")");
        case Json::value_t::string: {
            const std::string& text = value.get_ref<const std::string&>();
            constexpr size_t kShown = 40;
            if (text.size() <= kShown) return Str("a string (", value.dump(), ")");
            // Cut on a UTF-8 character boundary so the excerpt stays valid text.
            size_t cut = kShown;
            // If a two-byte character fills bytes 39 and 40, text[40] is a continuation byte, so
            // the cut moves back to 39 and drops the character whole.
            while (cut > 0 && (uint8_t(text[cut]) & 0xC0) == 0x80)
                --cut;
            return Str("a string (", Json(text.substr(0, cut)).dump(), "...)");
        }
        case Json::value_t::array:
            return "an array";
        case Json::value_t::object:
            return "an object";
        default:
            return "a binary value";
    }
}

// Works in one pass, so the "~" it writes for a slash is not escaped again: "~/" becomes "~0~1".
std::string EscapePointerToken(std::string_view token) {
    std::string out;
    out.reserve(token.size());
    for (char c : token) {
        if (c == '~')
            out += "~0";
        else if (c == '/')
            out += "~1";
        else
            out += c;
    }
    return out;
}

namespace {

// The deepest nesting of arrays and objects in the text, strings skipped. The parser itself would
// go as deep as the input, and so would every reader that walks the result.
int NestingDepth(std::string_view text) {
    int depth = 0, deepest = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            // Skips the character after a backslash, so an escaped quote does not end the string
            // and expose its brackets to the count.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
        } else if (c == ']' || c == '}') {
            // A stray closer can take this below zero and hide later nesting, but the parser stops
            // at that closer anyway.
            --depth;
        }
    }
    return deepest;
}

}  // namespace

std::optional<Json> ParseJson(std::string_view text, const std::string& file,
                              std::vector<DataError>& errors) {
    // Exactly 200 levels pass; 201 are refused.
    if (NestingDepth(text) > kMaxJsonDepth) {
        errors.push_back(
            {file, "", Str("malformed JSON: nested deeper than ", kMaxJsonDepth, " levels")});
        return std::nullopt;
    }
    try {
        return Json::parse(text.begin(), text.end(), nullptr, true, false);
    } catch (const Json::parse_error& e) {
        // The library's message starts with its own error code in brackets; the author needs
        // only the place and the reason.
        std::string_view message = e.what();
        // Drops a prefix such as "[json.exception.parse_error.101] ", leaving the text from "parse
        // error at" on.
        if (size_t close = message.find("] "); message.starts_with("[") && close != message.npos)
            message.remove_prefix(close + 2);
        errors.push_back({file, "", Str("malformed JSON: ", message)});
    } catch (const std::exception& e) {
        errors.push_back({file, "", Str("malformed JSON: ", e.what())});
    }
    return std::nullopt;
}

std::optional<Json> ReadJsonFile(const std::string& file, std::vector<DataError>& errors) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        errors.push_back({file, "", "cannot be opened"});
        return std::nullopt;
    }
    std::ostringstream text;
    // An empty file leaves the text empty, which the parser then reports as malformed.
    text << in.rdbuf();
    return ParseJson(text.str(), file, errors);
}

}  // namespace stage
