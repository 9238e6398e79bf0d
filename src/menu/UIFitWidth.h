#pragma once

#include "engine/core/Behaviour.h"
#include "engine/data/Record.h"

// Keeps a centred card no wider than its parent allows: its width is MaxWidth, or the parent's
// width less Margin on either side when that is less, so that a card laid out for a landscape
// screen stays whole on a narrow one (a phone held upright). Only the width changes; the card's
// children follow by their anchors.
class UIFitWidth : public stage::Behaviour {
    STAGE_BEHAVIOUR(UIFitWidth, stage::Behaviour)

public:
    // Reference units.
    float MaxWidth = 1200;
    float Margin = 24;

    // Sets the width for the parent as it is now; true when it changed.
    bool Fit();

    STAGE_RECORD(UIFitWidth) {
        STAGE_ABOUT(
            "keeps a centred card no wider than its parent less a margin, so it stays whole on a "
            "narrow screen");
        STAGE_FIELD(MaxWidth,
                    "the card's width where the parent is wide enough, in reference units");
        STAGE_FIELD(Margin, "reference units kept free on either side when the parent is narrower");
    }

protected:
    void OnEnable() override { Fit(); }
    // After the frame's updates, so that a window resized in this frame is fitted before it is
    // drawn.
    void LateUpdate() override { Fit(); }
};
