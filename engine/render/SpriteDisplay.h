#pragma once

#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"
#include "engine/data/Assets.h"
#include "engine/data/Record.h"
#include "engine/render/Rect.h"
#include "engine/render/Sprite.h"

namespace stage {

// Shows a sprite in the world, centred on its object, scaled by the object's world scale.
// Displays draw in the order of SortingOrder, then of the hierarchy (a later one on top).
// A sprite that failed to load draws nothing (its error was logged when it was loaded). A path
// that names no file is logged when the display is enabled or given it, drawn or not.
class SpriteDisplay : public Behaviour {
    STAGE_BEHAVIOUR(SpriteDisplay, Behaviour)
    STAGE_RECORD(SpriteDisplay) {
        STAGE_ABOUT("shows a sprite in the world, centred on its object");
        stageFields.Field("Sprite", &SpriteDisplay::_sprite,
                          "the picture; empty: nothing is drawn");
        stageFields.Field("FlipX", &SpriteDisplay::_flipX, "mirrors the picture left to right");
        stageFields.Field("Color", &SpriteDisplay::_color,
                          "tint and alpha multiplied into the picture");
        stageFields.Field("SortingOrder", &SpriteDisplay::_sortingOrder,
                          "draw order: a higher one draws on top; equals go by the hierarchy");
    }

    const AssetRef<Sprite>& GetSprite() const { return _sprite; }
    // Taken by reference and copied over the one held, so that stepping through frames of equal
    // path lengths (an animation) reuses the path's storage instead of allocating.
    void SetSprite(const AssetRef<Sprite>& sprite);

    bool FlipX() const { return _flipX; }
    void SetFlipX(bool flip);
    Color GetColor() const { return _color; }
    void SetColor(Color color);
    float Alpha() const { return _color.a; }
    void SetAlpha(float alpha) { SetColor(_color.WithAlpha(alpha)); }
    int SortingOrder() const { return _sortingOrder; }
    void SetSortingOrder(int order);

    // The world-space rectangle it covers (x, y), or an empty one at its position without a
    // sprite.
    Rect WorldBounds() const;

protected:
    // A picture that names no file is reported when the display becomes active or is given it
    // while active, not only when it is drawn: a run that draws no frame still names it.
    void OnEnable() override;

private:
    AssetRef<Sprite> _sprite;
    Color _color = Color::White();
    int _sortingOrder = 0;
    bool _flipX = false;
};

}  // namespace stage
