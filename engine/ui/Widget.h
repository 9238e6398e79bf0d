#pragma once

#include "engine/core/Behaviour.h"

namespace stage {

// Base of the widgets the player operates (Button, Toggle, Slider, ScrollView, InputField).
class Widget : public Behaviour {
    STAGE_BEHAVIOUR(Widget, Behaviour)
public:
    // Off: the widget ignores the pointer.
    bool Interactable = true;

    // Interactable, active and enabled, and no enabled GroupAlpha on its object or above it has
    // Interactable off.
    bool IsInteractable() const;
};

}  // namespace stage
