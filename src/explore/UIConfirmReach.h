#pragma once

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/data/Record.h"
#include "engine/ui/Image.h"

// The light of the story panel's confirm (star) button, on the button's own object: the button
// is bright while the walking character stands where a confirmation acts (a door, or an item that
// waits for one: CharacterControl::ActionInReach) and dim elsewhere, so that the player sees
// where Mira can look or go before pressing. While it is lit, Image_Lit (a halo drawn over the
// button) shows and pulses, on unscaled time so that it keeps its pace in slow motion. Pressing
// the dim button still confirms, which a character with nothing in reach drops.
class UIConfirmReach : public stage::Behaviour {
    STAGE_BEHAVIOUR(UIConfirmReach, stage::Behaviour)

public:
    // The halo over the button, shown only while lit; empty: none.
    stage::Ref<stage::Image> Image_Lit;
    // The button's alpha while nothing is in reach.
    float DimAlpha = 0.45f;
    // Seconds of one pulse of the halo.
    float PulsePeriod = 1.4f;

    bool IsLit() const { return _lit; }

    STAGE_RECORD(UIConfirmReach) {
        STAGE_ABOUT(
            "lights the confirm button while the walking character can act where it stands");
        STAGE_FIELD(Image_Lit,
                    "the halo over the button, shown and pulsing while lit; empty: none");
        STAGE_FIELD(DimAlpha, "the button's alpha while nothing is in reach, 0..1");
        STAGE_FIELD(PulsePeriod, "seconds of one pulse of the halo");
    }

protected:
    void LateUpdate() override;

private:
    bool _lit = false;
    // Seconds into the halo's pulse, from when the button lit.
    float _pulse = 0;
};
