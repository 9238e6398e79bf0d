/*
 * Runs a cool-down frame by frame: Enter switches off the ray-cast flags of the graphics collected
 * in Start and sets _isRun, Update adds up frame time until the interval has passed, and Restore,
 * which Start and OnDisable also call, puts everything back.
 */
#include "input/UIButtonCD.h"

#include <algorithm>

#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"

STAGE_REGISTER(UIButtonCD);

void UIButtonCD::Start() {
    std::vector<stage::Graphic*> candidates;
    candidates.push_back(Object().Get<stage::Graphic>());
    Object().GetAllInChildren<stage::Graphic>(candidates);
    for (stage::Graphic* graphic : candidates)
        if (graphic && graphic->RaycastTarget) _rayImages.emplace_back(graphic);
    Restore();
}

void UIButtonCD::SetRaycastTargets(bool on) {
    for (const stage::Ref<stage::Graphic>& graphic : _rayImages)
        if (graphic) graphic->RaycastTarget = on;
}

void UIButtonCD::Restore() {
    _isRun = false;
    _curWaitTime = 0;
    if (Image_CD) Image_CD->SetFillAmount(0);
    SetRaycastTargets(true);
}

void UIButtonCD::Enter() {
    if (!Image_CD) return;
    SetRaycastTargets(false);
    _isRun = true;
    _curWaitTime = 0;
    Image_CD->SetFillAmount(1);
}

void UIButtonCD::Update() {
    if (!_isRun) return;
    _curWaitTime += GetScene().GetTime().DeltaTime();
    // With IntervalTime 2 and 0.5 seconds waited the fill is 0.75; an interval of 0 skips the
    // division.
    float fill = IntervalTime > 0 ? std::clamp(1 - _curWaitTime / IntervalTime, 0.0f, 1.0f) : 0;
    if (Image_CD) Image_CD->SetFillAmount(fill);
    // At exactly IntervalTime the fill is already 0, but input stays refused until a later frame
    // passes it.
    if (!(_curWaitTime > IntervalTime)) return;
    _curWaitTime = 0;
    _isRun = false;
    if (Image_CD) Image_CD->SetFillAmount(0);
    SetRaycastTargets(true);
}

void UIButtonCD::OnDisable() {
    Restore();
}
