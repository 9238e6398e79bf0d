#pragma once

#include "engine/core/Ref.h"
#include "engine/data/Record.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/UIEvent.h"
#include "engine/ui/Widget.h"

namespace stage {

// An on/off switch: a click flips it. Its CheckGraphic (the check mark) is shown while it is on.
class Toggle : public Widget, public IPointerClickHandler {
    STAGE_BEHAVIOUR(Toggle, Widget)
public:
    Ref<Graphic> CheckGraphic;
    // Runs with the new value whenever the value changes.
    UIEvent<bool> OnValueChanged;

    bool IsOn() const { return _isOn; }
    // Changes the value and, when it changed, runs OnValueChanged.
    void SetIsOn(bool on);
    void SetIsOnWithoutNotify(bool on);

    void OnPointerClick(const PointerEventData& event) override;

    STAGE_RECORD(Toggle) {
        STAGE_ABOUT("an on/off switch that a click flips");
        STAGE_FIELD(Interactable, "off: the player cannot use it");
        stageFields.Field("IsOn", &Toggle::_isOn, "whether it starts on");
        STAGE_FIELD(CheckGraphic, "the check mark, shown while it is on");
    }

protected:
    void Awake() override;

private:
    void ShowGraphic();

    bool _isOn = false;
};

}  // namespace stage
