/*
 * Copies the portrait's colour to the plate and tints the label by it, doing nothing without a
 * portrait.
 */
#include "story_ui/UINamePlateShade.h"

STAGE_REGISTER(UINamePlateShade);

void UINamePlateShade::LateUpdate() {
    const stage::Image* portrait = Portrait.get();
    if (!portrait) return;
    const stage::Color light = portrait->GetColor();
    // Set only when different, so that a still plate leaves the screen clean.
    if (stage::Image* plate = Plate.get()) {
        if (!(plate->GetColor() == light)) plate->SetColor(light);
    }
    if (stage::Text* label = Label.get()) {
        const stage::Color now = label->GetColor();
        // Scaled from LabelColor, not the current colour, so shading never compounds: red 0.953
        // under 0.5 stays 0.4765.
        const stage::Color shaded{LabelColor.r * light.r, LabelColor.g * light.g,
                                  LabelColor.b * light.b, LabelColor.a * light.a};
        if (!(now == shaded)) label->SetColor(shaded);
    }
}
