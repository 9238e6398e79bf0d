#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/data/DataError.h"

namespace stage {

// Content files keep their key order, so that errors come in the order an author reads them and
// written records list their fields in declaration order.
using Json = nlohmann::ordered_json;

// How a value reads in a message: "a number (3)", "a string (\"fast\")", "an object", "null".
std::string DescribeJson(const Json& value);

// One reference token of a JSON pointer, escaped ("a/b" -> "a~1b").
std::string EscapePointerToken(std::string_view token);

// Parses strict JSON (no comments, no trailing commas). On a syntax error, or nesting deeper than
// kMaxJsonDepth, adds an error naming `file` and returns none.
inline constexpr int kMaxJsonDepth = 200;
std::optional<Json> ParseJson(std::string_view text, const std::string& file,
                              std::vector<DataError>& errors);

// Reads and parses a whole file; a missing or unreadable file is an error too.
std::optional<Json> ReadJsonFile(const std::string& file, std::vector<DataError>& errors);

}  // namespace stage
