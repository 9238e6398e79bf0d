/*
 * Fades a group to follow the chase. Each LateUpdate finds whether a chase is running, refills or
 * runs down _stay, picks a target alpha from the two and moves one step towards it. No fade
 * progress is stored apart from the group: its alpha and active state carry it between frames.
 */
#include "minigame/UIChaseHint.h"

#include <algorithm>

#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "minigame/MiniGameConfigData.h"
#include "minigame/MiniGameManager.h"

STAGE_REGISTER(UIChaseHint);

void UIChaseHint::Awake() {
    // Named once: a frame's test of the keys looks up nothing. The chase's keys, and the Up
    // arrow its controller reads too.
    const char* names[] = {"Left", "Right", "A", "D", "Up"};
    // The list of names must not outgrow _keys, which holds five.
    for (size_t i = 0; i < std::size(names); ++i)
        _keys[i] = stage::Key::FromName(names[i]);
    if (stage::GroupAlpha* group = Group.get()) {
        group->SetAlpha(0);
        group->Object().SetActive(false);
    }
}

float UIChaseHint::ShownAlpha() const {
    const stage::GroupAlpha* group = Group.get();
    return group && group->Object().ActiveSelf() ? group->Alpha() : 0.0f;
}

bool UIChaseHint::Asked(const stage::Input& input) const {
    for (const stage::Key& key : _keys)
        if (input.KeyDown(key)) return true;
    if (input.MouseDown()) return true;
    for (const stage::Touch& touch : input.Touches())
        if (touch.Phase == stage::TouchPhase::Began) return true;
    return false;
}

void UIChaseHint::LateUpdate() {
    stage::GroupAlpha* group = Group.get();
    if (!group) return;
    MiniGameManager* chase = MiniGameManager::HasInstance() ? MiniGameManager::Instance() : nullptr;
    const bool running = chase && chase->InMiniGame() && !MiniGameConfigData::GameEnd;
    const float dt = GetScene().GetTime().UnscaledDeltaTime();
    // Only the change to running refills the stay here; otherwise it would never run down.
    if (running && !_running) _stay = StaySeconds;
    _running = running;
    if (running) {
        if (const stage::Input* input = GetScene().GetSystem<stage::Input>())
            if (Asked(*input)) _stay = StaySeconds;
        _stay = std::max(0.0f, _stay - dt);
    }
    const float target = !running ? 0.0f : _stay > 0 ? 1.0f : std::clamp(SettledAlpha, 0.0f, 1.0f);
    // The step is measured against the full range: at FadeSeconds 0.4 and dt 0.1 it is 0.25, so 1
    // settles to 0.55 in two frames, through 0.75.
    const float step = FadeSeconds > 0 ? dt / FadeSeconds : 1.0f;
    float alpha = group->Object().ActiveSelf() ? group->Alpha() : 0.0f;
    alpha = alpha < target ? std::min(target, alpha + step) : std::max(target, alpha - step);
    if (alpha != group->Alpha()) group->SetAlpha(alpha);
    const bool shown = alpha > 0;
    if (group->Object().ActiveSelf() != shown) group->Object().SetActive(shown);
}
