#pragma once

namespace stage {

// Which of SDL's renderers draws a window (a headless target always draws in software).
enum class RendererKind {
    // SDL's software renderer where the only OpenGL is a software one (llvmpipe, softpipe,
    // swrast: no GPU device, or the environment asks for it), else the accelerated one.
    ByMachine,
    Software,
    Accelerated,
};

// How much of a frame is drawn again: only what changed since the last frame drawn, or all.
enum class Redraw { Changed, Whole };

}  // namespace stage
