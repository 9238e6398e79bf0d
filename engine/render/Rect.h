#pragma once

#include <algorithm>

#include "engine/core/Math.h"

namespace stage {

// An axis-aligned rectangle. On screen it is in window pixels with the origin at the bottom left
// (y grows upwards), the same convention as every screen position of the engine.
struct Rect {
    float x = 0, y = 0, width = 0, height = 0;

    constexpr bool operator==(const Rect&) const = default;

    constexpr Vec2 Min() const { return {x, y}; }
    constexpr Vec2 Max() const { return {x + width, y + height}; }
    constexpr Vec2 Size() const { return {width, height}; }
    constexpr Vec2 Center() const { return {x + width / 2, y + height / 2}; }
    // Half-open on the far edges, so that two rects that share an edge never both contain a point.
    constexpr bool Contains(Vec2 p) const {
        return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height;
    }
    constexpr bool Empty() const { return width <= 0 || height <= 0; }

    static constexpr Rect FromMinMax(Vec2 min, Vec2 max) {
        return {min.x, min.y, max.x - min.x, max.y - min.y};
    }
    static Rect Intersection(Rect a, Rect b) {
        Vec2 min{std::max(a.x, b.x), std::max(a.y, b.y)};
        Vec2 max{std::min(a.x + a.width, b.x + b.width), std::min(a.y + a.height, b.y + b.height)};
        if (max.x < min.x) max.x = min.x;
        if (max.y < min.y) max.y = min.y;
        return FromMinMax(min, max);
    }
};

}  // namespace stage
