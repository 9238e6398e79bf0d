#pragma once

#include "engine/data/Assets.h"
#include "engine/data/Record.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Graphic.h"

namespace stage {

// Where a partly filled image starts filling from.
enum class FillOrigin { Left, Right, Bottom, Top };
STAGE_ENUM(FillOrigin, Left, Right, Bottom, Top)

// A sprite stretched over its rect, tinted by its colour. Without a sprite it is a rect of its
// colour; with a sprite that failed to load (logged when it was loaded) it draws nothing. A path
// that names no file is logged when the image is enabled or given it, drawn or not. FillAmount
// below 1 shows only that fraction of the image, from FillOrigin.
class Image : public Graphic {
    STAGE_BEHAVIOUR(Image, Graphic)
    STAGE_RECORD(Image, Graphic) {
        STAGE_ABOUT("a sprite stretched over its rect, tinted by its colour");
        stageFields.Field("Sprite", &Image::_sprite, "the picture; empty: a rect of the colour");
        stageFields.Field("FillAmount", &Image::_fillAmount,
                          "fraction of the picture shown, 0..1, from FillOrigin");
        stageFields.Field("FillOrigin", &Image::_fillOrigin,
                          "the edge the shown fraction starts from");
    }

    const AssetRef<Sprite>& GetSprite() const { return _sprite; }
    void SetSprite(AssetRef<Sprite> sprite);
    // Gives the rect the sprite's size in pixels (as reference units). No sprite: no change.
    void SetNativeSize();

    float FillAmount() const { return _fillAmount; }
    // Clamped to 0..1.
    void SetFillAmount(float amount);
    FillOrigin GetFillOrigin() const { return _fillOrigin; }
    void SetFillOrigin(FillOrigin origin);

    void Draw(Painter& painter, float groupAlpha) const override;

protected:
    // A picture that names no file is reported when the image becomes active or is given it while
    // active, not only when it is drawn: a run that draws no frame still names it.
    void OnEnable() override;

private:
    AssetRef<Sprite> _sprite;
    float _fillAmount = 1;
    FillOrigin _fillOrigin = FillOrigin::Left;
};

}  // namespace stage
