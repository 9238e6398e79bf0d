#pragma once

#include "engine/core/Math.h"
#include "engine/render/Rect.h"

namespace stage {

class Sprite;
class Font;
class TextLayout;

// What a UI graphic draws with. Rectangles are screen pixels, origin at the bottom left.
class Painter {
public:
    virtual ~Painter() = default;

    // Draws the part `uv` of the sprite (0..1, origin at the sprite's bottom left) into `screen`.
    virtual void DrawSprite(const Sprite& sprite, Rect screen, Rect uv, Color tint,
                            bool flipX = false) = 0;
    virtual void FillRect(Rect screen, Color color) = 0;
    // Draws laid-out text whose top-left corner is at `topLeft` (screen pixels), `scale` screen
    // pixels per layout unit.
    virtual void DrawText(const TextLayout& layout, Vec2 topLeft, float scale, Color color) = 0;
    // Limits drawing to a screen rect until the matching PopClip.
    virtual void PushClip(Rect screen) = 0;
    virtual void PopClip() = 0;
};

}  // namespace stage
