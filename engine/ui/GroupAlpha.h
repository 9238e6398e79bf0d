#pragma once

#include "engine/core/Behaviour.h"
#include "engine/data/Record.h"

namespace stage {

// Fades a whole UI subtree: every graphic on this object and below it is drawn with its alpha
// multiplied by the Alpha of each enabled GroupAlpha above it. A graphic whose effective group
// alpha is 0 is not hit by UI ray casts: what the player cannot see cannot be tapped.
class GroupAlpha : public Behaviour {
    STAGE_BEHAVIOUR(GroupAlpha, Behaviour)
    STAGE_RECORD(GroupAlpha) {
        STAGE_ABOUT("fades a whole UI subtree, and can make it refuse taps");
        stageFields.Field(
            "Alpha", &GroupAlpha::_alpha,
            "opacity multiplied into everything below, 0..1; at 0 nothing below can be tapped");
        STAGE_FIELD(Interactable, "off: widgets below do not react");
        STAGE_FIELD(BlocksRaycasts,
                    "off: graphics below are not hit by taps, whatever their alpha");
    }

    float Alpha() const { return _alpha; }
    // Clamped to 0..1.
    void SetAlpha(float alpha);

    // Off: widgets below do not react (the event system reads it).
    bool Interactable = true;
    // Off: graphics below are not hit by ray casts, whatever their alpha.
    bool BlocksRaycasts = true;

    // The product of the alphas of the enabled groups on `object` and above it.
    static float Product(const class SceneObject& object);

private:
    float _alpha = 1;
};

}  // namespace stage
