/*
 * Holds a pair of 32-bit integers and the codec that reads, writes and describes it as a
 * two-element JSON array. Read reports a wrong shape through the context and returns before it
 * touches the target.
 */
#pragma once

#include <cstdint>
#include <limits>

#include "engine/data/Record.h"

// A pair of whole numbers, authored as [x, y] the way a Vec2 is: the count range of a burst.
struct Vec2Int {
    int32_t x = 0;
    int32_t y = 0;

    constexpr Vec2Int() = default;
    constexpr Vec2Int(int32_t x_, int32_t y_) : x(x_), y(y_) {}
    constexpr bool operator==(const Vec2Int&) const = default;
};

namespace stage {

template <>
struct Codec<Vec2Int> : PlainCodec<Vec2Int> {
    static constexpr std::string_view Expected = "an array [x, y] of whole numbers";

    static void Read(const Json& value, Vec2Int& out, ReadContext& context) {
        if (!value.is_array()) return context.Mismatch(Expected, value);
        if (value.size() != 2) {
            return context.Error(Str("expected ", Expected, ", found an array of ", value.size(),
                                     value.size() == 1 ? " element" : " elements"));
        }
        // Read into 64 bits under int32 bounds, so that the narrowing casts below lose nothing.
        int64_t read[2] = {0, 0};
        bool good = true;
        for (size_t i = 0; i < 2; ++i) {
            PointerScope scope(context, i);
            // With &= the second element is read even when the first one fails, so one pass checks
            // both.
            good &= ReadInteger(value[i], std::numeric_limits<int32_t>::min(),
                                uint64_t(std::numeric_limits<int32_t>::max()), read[i], context);
        }
        // Both or neither: for [3, "a"] the target keeps its earlier pair.
        if (good) out = {int32_t(read[0]), int32_t(read[1])};
    }
    static Json Write(Vec2Int value, const WriteContext&) {
        return Json::array({value.x, value.y});
    }
    // States the same length and bounds that Read enforces; change the two together.
    static Json Schema(SchemaBuilder&) {
        return {{"type", "array"},
                {"items",
                 {{"type", "integer"},
                  {"minimum", std::numeric_limits<int32_t>::min()},
                  {"maximum", std::numeric_limits<int32_t>::max()}}},
                {"minItems", 2},
                {"maxItems", 2}};
    }
};

}  // namespace stage
