#include "engine/ui/Button.h"

#include "engine/core/SceneObject.h"

STAGE_REGISTER(stage::Button);

namespace stage {

void Button::Awake() {
    if (!TargetGraphic) TargetGraphic = Object().Get<Graphic>();
}

void Button::Click() {
    if (!IsInteractable()) return;
    // A reaction may destroy this button: the code reactions run only if it is still there.
    Ref<Button> self(this);
    RunReactions(OnClickReactions);
    if (self) OnClick.Invoke();
}

void Button::OnPointerClick(const PointerEventData&) {
    Click();
}

}  // namespace stage
