#pragma once

#include "engine/core/Ref.h"
#include "engine/data/Enum.h"
#include "engine/data/Record.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIEvent.h"
#include "engine/ui/Widget.h"

namespace stage {

// A value between MinValue and MaxValue picked by pressing or dragging along the slider's rect.
// The fill rect's far anchor and the handle rect's anchors follow the value, so the template
// lays them out once and the slider moves them.
class Slider : public Widget, public IPointerDownHandler, public IDragHandler {
    STAGE_BEHAVIOUR(Slider, Widget)
public:
    enum class Direction { LeftToRight, RightToLeft, BottomToTop, TopToBottom };
    STAGE_NESTED_ENUM(Direction, LeftToRight, RightToLeft, BottomToTop, TopToBottom)

    float MinValue = 0;
    float MaxValue = 1;
    // Values are rounded to whole numbers.
    bool WholeNumbers = false;
    Direction Orientation = Direction::LeftToRight;
    Ref<RectTransform> FillRect;
    Ref<RectTransform> HandleRect;
    // Runs with the new value whenever the value changes.
    UIEvent<float> OnValueChanged;

    float Value() const { return _value; }
    // Clamps (and rounds, with WholeNumbers) the value; runs OnValueChanged when it changed.
    void SetValue(float value);
    void SetValueWithoutNotify(float value);
    // The value as a fraction of the range, 0..1.
    float NormalizedValue() const;
    void SetNormalizedValue(float fraction);
    // Sets the range and clamps the value into it (notifying when that changes it).
    void SetRange(float min, float max);

    void OnPointerDown(const PointerEventData& event) override;
    void OnDrag(const PointerEventData& event) override;

    STAGE_RECORD(Slider) {
        STAGE_ABOUT("a value picked by pressing or dragging along the slider's rect");
        STAGE_FIELD(Interactable, "off: the player cannot use it");
        STAGE_FIELD(MinValue, "the value at the start of the rect");
        STAGE_FIELD(MaxValue, "the value at its end");
        STAGE_FIELD(WholeNumbers, "rounds the value to whole numbers");
        stageFields.Field("Value", &Slider::_value,
                          "the value at the start, from MinValue to MaxValue");
        STAGE_FIELD(Orientation, "the direction the value grows in");
        STAGE_FIELD(FillRect, "the rect whose far anchor follows the value; empty: none");
        STAGE_FIELD(HandleRect, "the rect whose anchors follow the value; empty: none");
    }

protected:
    void Awake() override;

private:
    float Constrain(float value) const;
    bool Set(float value);
    void PlaceFromPointer(Vec2 screen);
    void UpdateVisuals();

    float _value = 0;
};

}  // namespace stage
