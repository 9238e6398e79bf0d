#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/data/Record.h"
#include "engine/ui/ScrollView.h"
#include "input/InputAction.h"

// Turns the scroll view on its object into a swipe detector that reports one horizontal
// direction per touch: the first overscroll past either horizontal end reports and disarms it,
// and the next release of the pointer anywhere on the screen re-centres the view and re-arms it.
class UIScrollSlider : public stage::Behaviour {
    STAGE_BEHAVIOUR(UIScrollSlider, stage::Behaviour)

public:
    // Only Left and Right are ever reported.
    enum class SliderDir : int32_t { Up = 0, Down = 1, Left = 2, Right = 3 };

    // Armed: a swipe is reported only while this is set.
    bool isRun = false;

    // Every installed callback runs for each swipe; one installed twice runs twice, and a
    // removal takes the last one installed.
    void Install(InputAction<SliderDir> callback);
    void UnInstall(const InputAction<SliderDir>& callback);

    // Steps attached to the scroll view's value change and to the input manager's touch-up list.
    void OnSliderValueChange(stage::Vec2 pos);
    void OnRelease();
    void OnSliderAction(SliderDir dir);

    STAGE_RECORD(UIScrollSlider) {
        STAGE_ABOUT("turns the scroll view on its object into a detector of left and right swipes");
    }

protected:
    void Start() override;
    void OnDestroy() override;

private:
    stage::Ref<stage::ScrollView> _scroll_View;
    stage::UIEvent<stage::Vec2>::ReactionId _valueChangedReaction = 0;
    std::vector<InputAction<SliderDir>> _callback;
};
