/*
 * Turns held keys into input events while Active; the keys are looked up by name once in Awake,
 * and Update tests the stored values.
 */
#include "minigame/GamePlayController.h"

#include "engine/core/Scene.h"

STAGE_REGISTER(GamePlayController);

void GamePlayController::Awake() {
    _left = stage::Key::FromName("Left");
    _right = stage::Key::FromName("Right");
    _up = stage::Key::FromName("Up");
    _a = stage::Key::FromName("A");
    _d = stage::Key::FromName("D");
}

void GamePlayController::Update() {
    if (!Active) return;
    const stage::Input* input = GetScene().GetSystem<stage::Input>();
    if (!input) return;
    // One chain, so at most one event is raised a frame: Left with Right gives -1, and Up counts
    // only when neither side is held.
    if (input->KeyHeld(_left) || input->KeyHeld(_a))
        OnHorizontalInputChanged.Invoke({-1, 0});
    else if (input->KeyHeld(_right) || input->KeyHeld(_d))
        OnHorizontalInputChanged.Invoke({1, 0});
    else if (input->KeyHeld(_up))
        OnVerticalInputChanged.Invoke({0, 1});
}
