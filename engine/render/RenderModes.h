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

// How a window taller than wide is shown, for a program laid out for phones held upright as well
// as for landscape screens. With a WorldAspect the UI takes the whole window (its canvases lay
// out for portrait, see Canvas) and the world is drawn in a band across the window's width at
// that shape, whose middle stands Center of the window's height from its top; above and below
// the band the world draws nothing. Without one (0) a portrait window is shown as any other
// window outside MinAspect..MaxAspect.
struct PortraitView {
    float WorldAspect = 0;
    float Center = 0.5f;
};

}  // namespace stage
