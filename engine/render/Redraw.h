#pragma once

namespace stage {

// How much of a frame is drawn again: only what changed since the last frame drawn, or all.
enum class Redraw { Changed, Whole };

}  // namespace stage
