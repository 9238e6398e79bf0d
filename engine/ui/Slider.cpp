/*
 * Keeps a value inside its range and shows it by moving the anchors of the fill and handle rects.
 * A press or drag becomes a fraction of the slider's rect, then a value, and goes through SetValue
 * like a change from code. Set stores the constrained value and refreshes the visuals, and its
 * result tells SetValue whether to notify.
 */
#include "engine/ui/Slider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/SceneObject.h"

STAGE_REGISTER(stage::Slider);

namespace stage {

void Slider::Awake() {
    // The authored value may lie outside the range; it is corrected here without notifying.
    _value = Constrain(_value);
    UpdateVisuals();
}

float Slider::Constrain(float value) const {
    // The range may be given backwards, while std::clamp needs its bounds in order.
    float low = std::min(MinValue, MaxValue), high = std::max(MinValue, MaxValue);
    value = std::clamp(value, low, high);
    if (WholeNumbers) value = std::round(value);
    return value;
}

bool Slider::Set(float value) {
    value = Constrain(value);
    // Compared after constraining, so with WholeNumbers a drag from 4 to 4.2 rounds back to 4 and
    // notifies nobody.
    if (value == _value) return false;
    _value = value;
    UpdateVisuals();
    return true;
}

void Slider::SetValue(float value) {
    if (Set(value)) OnValueChanged.Invoke(_value);
}

void Slider::SetValueWithoutNotify(float value) {
    Set(value);
}

float Slider::NormalizedValue() const {
    if (MaxValue == MinValue) return 0;
    // Works for a backwards range too: 7 between 10 and 0 gives -3 / -10 = 0.3.
    return Clamp01((_value - MinValue) / (MaxValue - MinValue));
}

void Slider::SetNormalizedValue(float fraction) {
    SetValue(Lerp(MinValue, MaxValue, Clamp01(fraction)));
}

void Slider::SetRange(float min, float max) {
    MinValue = min;
    MaxValue = max;
    float before = _value;
    _value = Constrain(_value);
    // Needed even when the value stays the same, because its fraction moves: 5 is halfway in 0..10
    // but a quarter of 0..20.
    UpdateVisuals();
    if (_value != before) OnValueChanged.Invoke(_value);
}

void Slider::PlaceFromPointer(Vec2 screen) {
    RectTransform* rect = Object().Get<RectTransform>();
    if (!rect) return;
    Rect area = rect->ScreenRect();
    bool horizontal =
        Orientation == Direction::LeftToRight || Orientation == Direction::RightToLeft;
    float length = horizontal ? area.width : area.height;
    if (length <= 0) return;
    // For a rect at x 100 that is 200 wide, a press at 250 gives 0.75, or 0.25 from right to left.
    // A drag beyond the rect leaves 0..1 and is clamped by SetNormalizedValue.
    float along = horizontal ? (screen.x - area.x) / length : (screen.y - area.y) / length;
    if (Orientation == Direction::RightToLeft || Orientation == Direction::TopToBottom)
        along = 1 - along;
    SetNormalizedValue(along);
}

void Slider::OnPointerDown(const PointerEventData& event) {
    if (IsInteractable()) PlaceFromPointer(event.Position);
}

void Slider::OnDrag(const PointerEventData& event) {
    if (IsInteractable()) PlaceFromPointer(event.Position);
}

void Slider::UpdateVisuals() {
    float t = NormalizedValue();
    bool horizontal =
        Orientation == Direction::LeftToRight || Orientation == Direction::RightToLeft;
    bool reversed = Orientation == Direction::RightToLeft || Orientation == Direction::TopToBottom;
    // The fill grows from the start edge; the handle sits at the value.
    if (RectTransform* fill = FillRect.get()) {
        // Starts from the current anchors so that those across the slider's direction keep their
        // authored values.
        Vec2 min = fill->AnchorMin(), max = fill->AnchorMax();
        float& start = horizontal ? min.x : min.y;
        float& end = horizontal ? max.x : max.y;
        if (reversed) {
            // At 0.3 a reversed fill spans 0.7 to 1.
            start = 1 - t;
            end = 1;
        } else {
            start = 0;
            end = t;
        }
        fill->SetAnchors(min, max);
    }
    if (RectTransform* handle = HandleRect.get()) {
        Vec2 min = handle->AnchorMin(), max = handle->AnchorMax();
        float at = reversed ? 1 - t : t;
        (horizontal ? min.x : min.y) = at;
        (horizontal ? max.x : max.y) = at;
        handle->SetAnchors(min, max);
    }
}

}  // namespace stage
