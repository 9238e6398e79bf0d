#include "engine/ui/Button.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/EventSystem.h"

STAGE_REGISTER(stage::Button);

namespace stage {

namespace {

bool SameColour(Color a, Color b) {
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

}  // namespace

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

Button::Look Button::Wanted() const {
    if (Transition == Feedback::None || !IsInteractable()) return Look::Normal;
    EventSystem* events = EventSystem::Current(GetScene());
    if (!events) return Look::Normal;
    if (events->PressedTarget() == &Object()) return Look::Pressed;
    if (events->HoverTarget() == &Object()) return Look::Hovered;
    return Look::Normal;
}

// Read in Update, after the Input phase's events: the look changes in the frame of the press.
void Button::Update() {
    Look wanted = Wanted();
    if (wanted != _shown) Show(wanted);
}

void Button::OnDisable() {
    if (_shown != Look::Normal) Show(Look::Normal);
}

void Button::Show(Look look) {
    SceneObject* scaled = ScaleTarget ? ScaleTarget.get() : &Object();
    Graphic* graphic = TargetGraphic.get();
    // From the normal look, or when someone else wrote the value meanwhile, the value as it
    // stands is the base; otherwise the base is what the last look changed from.
    if (scaled) {
        Vec3 now = scaled->GetTransform().LocalScale();
        if (_shown == Look::Normal || !(now == _writtenScale)) _baseScale = now;
    }
    if (graphic) {
        Color now = graphic->GetColor();
        if (_shown == Look::Normal || !SameColour(now, _writtenColor)) _baseColor = now;
    }
    _shown = look;

    float scale = look == Look::Pressed ? PressScale : look == Look::Hovered ? HoverScale : 1;
    Color tint = look == Look::Pressed   ? PressTint
                 : look == Look::Hovered ? HoverTint
                                         : Color::White();
    if (scaled) {
        _writtenScale = {_baseScale.x * scale, _baseScale.y * scale, _baseScale.z};
        scaled->GetTransform().SetLocalScale(_writtenScale);
    }
    if (graphic) {
        // The alpha stays the graphic's own: a fade running on it goes on untouched.
        _writtenColor = {_baseColor.r * tint.r, _baseColor.g * tint.g, _baseColor.b * tint.b,
                         graphic->GetColor().a};
        graphic->SetColor(_writtenColor);
    }
}

}  // namespace stage
