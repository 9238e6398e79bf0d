#pragma once

#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/data/Record.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

// Keeps a name plate in the light of its portrait: each late pass (after the animators have
// applied) the plate's image takes the portrait's colour, and its label its own colour times it,
// so that the plate of a darkened side darkens with the portrait and brightens back with it, and
// the plate of a closed side fades out with the portrait instead of leaving the old speaker's
// name over the box. Presentation only: the plate's active flag and text stay the story panel's
// (closing a slot leaves them as they are).
class UINamePlateShade : public stage::Behaviour {
    STAGE_BEHAVIOUR(UINamePlateShade, stage::Behaviour)

public:
    stage::Ref<stage::Image> Portrait;
    stage::Ref<stage::Image> Plate;
    stage::Ref<stage::Text> Label;
    // The label's colour in full light.
    stage::Color LabelColor = {0.953f, 0.851f, 0.604f, 1};

    STAGE_RECORD(UINamePlateShade) {
        STAGE_ABOUT(
            "keeps a name plate in the shade of its portrait, so a darkened side's plate darkens "
            "with it and a closed side's plate fades out with it");
        STAGE_FIELD(Portrait, "the portrait whose shade the plate follows");
        STAGE_FIELD(Plate, "the name plate's image");
        STAGE_FIELD(Label, "the name plate's text");
        STAGE_FIELD(LabelColor, "the text's colour in full light, fully shown");
    }

protected:
    void LateUpdate() override;
};
