/*
 * Draws a sprite or a plain rect, cut down to the filled fraction. The setters store a value and
 * mark the scene only when it differs; Draw then resolves the rect, works out the shown part in
 * picture coordinates and maps that part to the screen.
 */
#include "engine/ui/Image.h"

#include "engine/core/Scene.h"
#include "engine/render/Painter.h"
#include "engine/ui/RectTransform.h"

STAGE_REGISTER(stage::Image);

namespace stage {

void Image::SetSprite(AssetRef<Sprite> sprite) {
    if (sprite == _sprite) return;
    _sprite = std::move(sprite);
    // While inactive the check is left to OnEnable, which makes it for whatever sprite is set by
    // then.
    if (IsActiveAndEnabled()) _sprite.CheckFound();
    MarkChanged();
}

void Image::OnEnable() {
    Graphic::OnEnable();
    _sprite.CheckFound();
}

void Image::SetNativeSize() {
    Sprite* sprite = _sprite.get();
    RectTransform* rect = GetRectTransform();
    if (!sprite || !rect) return;
    rect->SetSize(sprite->NativeSize());
}

void Image::SetFillAmount(float amount) {
    amount = Clamp01(amount);
    if (amount == _fillAmount) return;
    _fillAmount = amount;
    MarkChanged();
}

void Image::SetFillOrigin(FillOrigin origin) {
    if (origin == _fillOrigin) return;
    _fillOrigin = origin;
    MarkChanged();
}

void Image::Draw(Painter& painter, float groupAlpha) const {
    RectTransform* rectTransform = GetRectTransform();
    if (!rectTransform || _fillAmount <= 0) return;
    Color color = GetColor();
    color.a *= groupAlpha;
    if (color.a <= 0) return;
    RectTransform::Placement placement = rectTransform->Resolve();
    Rect full = placement.Screen;
    if (full.Empty()) return;

    // The filled part, in the image's own orientation.
    float fill = _fillAmount;
    // Picture coordinates as fractions: a fill of 0.25 from the Right gives x 0.75 and width 0.25.
    Rect uv{0, 0, 1, 1};
    switch (_fillOrigin) {
        case FillOrigin::Left:
            uv.width = fill;
            break;
        case FillOrigin::Right:
            uv = {1 - fill, 0, fill, 1};
            break;
        case FillOrigin::Bottom:
            uv.height = fill;
            break;
        case FillOrigin::Top:
            uv = {0, 1 - fill, 1, fill};
            break;
    }
    bool flipX = placement.Scale.x < 0, flipY = placement.Scale.y < 0;
    // Mirroring moves the shown part to the opposite side. For that 0.25 from the Right, in a rect
    // at x 100 and 200 wide, the part starts at 250; flipped, 1 - 0.75 - 0.25 = 0 puts it at 100.
    Rect part{full.x + full.width * (flipX ? 1 - uv.x - uv.width : uv.x),
              full.y + full.height * (flipY ? 1 - uv.y - uv.height : uv.y), full.width * uv.width,
              full.height * uv.height};

    if (_sprite.Empty()) {
        painter.FillRect(part, color);
        return;
    }
    if (Sprite* sprite = _sprite.get()) painter.DrawSprite(*sprite, part, uv, color, flipX);
}

}  // namespace stage
