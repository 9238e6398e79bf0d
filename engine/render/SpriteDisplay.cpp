/*
 * Stores what a sprite display shows and computes the world rectangle it covers; each setter
 * returns early on an equal value, so only a real change marks the scene.
 */
#include "engine/render/SpriteDisplay.h"

#include <cmath>

#include "engine/core/Scene.h"

STAGE_REGISTER(stage::SpriteDisplay);

namespace stage {

void SpriteDisplay::SetSprite(const AssetRef<Sprite>& sprite) {
    if (sprite == _sprite) return;
    _sprite = sprite;
    if (IsActiveAndEnabled()) _sprite.CheckFound();
    GetScene().MarkVisualChange();
}

void SpriteDisplay::OnEnable() {
    _sprite.CheckFound();
}

void SpriteDisplay::SetFlipX(bool flip) {
    if (flip == _flipX) return;
    _flipX = flip;
    GetScene().MarkVisualChange();
}

void SpriteDisplay::SetColor(Color color) {
    // SetAlpha ends here too, so a fade step that leaves the alpha as it was marks nothing.
    if (color == _color) return;
    _color = color;
    GetScene().MarkVisualChange();
}

void SpriteDisplay::SetSortingOrder(int order) {
    if (order == _sortingOrder) return;
    _sortingOrder = order;
    GetScene().MarkVisualChange();
}

Rect SpriteDisplay::WorldBounds() const {
    const Transform& transform = GetTransform();
    Vec3 position = transform.Position();
    Sprite* sprite = _sprite.get();
    if (!sprite) return {position.x, position.y, 0, 0};
    Vec3 scale = transform.LossyScale();
    // Negative scales mirror, so abs keeps the size positive: 200x100 pixels at scale (-3, 1)
    // cover 6x1 units, starting at position.x - 3.
    Vec2 size = Vec2::Scale(sprite->WorldSize(), {std::abs(scale.x), std::abs(scale.y)});
    return {position.x - size.x / 2, position.y - size.y / 2, size.x, size.y};
}

}  // namespace stage
