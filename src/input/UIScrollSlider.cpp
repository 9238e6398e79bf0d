#include "input/UIScrollSlider.h"

#include "engine/core/SceneObject.h"
#include "input/InputListenerManager.h"

STAGE_REGISTER(UIScrollSlider);

void UIScrollSlider::Start() {
    if (stage::ScrollView* view = Object().Get<stage::ScrollView>()) {
        _scroll_View = view;
        _valueChangedReaction = view->OnValueChanged.AddListener(
            [self = stage::Ref<UIScrollSlider>(this)](stage::Vec2 pos) {
                if (UIScrollSlider* slider = self.get()) slider->OnSliderValueChange(pos);
            });
    }
    OnRelease();
    InputListenerManager::RegisterTouchUpEvent({this, &UIScrollSlider::OnRelease});
}

void UIScrollSlider::OnDestroy() {
    if (stage::ScrollView* view = _scroll_View.get())
        view->OnValueChanged.RemoveListener(_valueChangedReaction);
    // A callback built anew for the same method of this slider finds the registered one.
    InputListenerManager::UnRegisterTouchUpEvent({this, &UIScrollSlider::OnRelease});
    _callback.clear();
}

void UIScrollSlider::Install(InputAction<SliderDir> callback) {
    if (callback) _callback.push_back(std::move(callback));
}

void UIScrollSlider::UnInstall(const InputAction<SliderDir>& callback) {
    for (size_t i = _callback.size(); i-- > 0;) {
        if (!(_callback[i] == callback)) continue;
        _callback.erase(_callback.begin() + ptrdiff_t(i));
        return;
    }
}

void UIScrollSlider::OnRelease() {
    if (stage::ScrollView* view = _scroll_View.get()) view->SetNormalizedPosition({0.5f, 0.5f});
    isRun = true;
}

void UIScrollSlider::OnSliderValueChange(stage::Vec2 pos) {
    if (!isRun) return;
    // Content pulled past its right end is a swipe to the left, past its left end one to the
    // right.
    if (pos.x > 1) OnSliderAction(SliderDir::Left);
    if (pos.x < 0) OnSliderAction(SliderDir::Right);
}

void UIScrollSlider::OnSliderAction(SliderDir dir) {
    // The callbacks as installed when the swipe came: one may install or remove others.
    std::vector<InputAction<SliderDir>> callbacks = _callback;
    for (const InputAction<SliderDir>& callback : callbacks)
        callback(dir);
    isRun = false;
}
