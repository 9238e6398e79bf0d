/*
 * Keeps a switch's value and its check mark in step; clicks and code both go through the setters,
 * which return early when the value is unchanged.
 */
#include "engine/ui/Toggle.h"

#include "engine/core/Scene.h"

STAGE_REGISTER(stage::Toggle);

namespace stage {

void Toggle::Awake() {
    ShowGraphic();
}

void Toggle::SetIsOn(bool on) {
    if (on == _isOn) return;
    SetIsOnWithoutNotify(on);
    // Runs last, so a listener that reads IsOn already sees the new value.
    OnValueChanged.Invoke(on);
}

void Toggle::SetIsOnWithoutNotify(bool on) {
    if (on == _isOn) return;
    _isOn = on;
    ShowGraphic();
    GetScene().MarkVisualChange();
}

void Toggle::ShowGraphic() {
    if (Graphic* mark = CheckGraphic.get()) mark->SetEnabled(_isOn);
}

void Toggle::OnPointerClick(const PointerEventData&) {
    if (IsInteractable()) SetIsOn(!_isOn);
}

}  // namespace stage
