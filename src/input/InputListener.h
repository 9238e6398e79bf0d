#pragma once

#include <cstdint>
#include <memory>

#include "input/InputAction.h"

struct InputCallback;

// The gesture state of one registration with the input manager, which creates it, keeps it and
// alone calls its operations (during the press the target was chosen for).
class InputListener {
public:
    // The outcome of one press on one target.
    enum class State : int32_t { None = 0, Click = 1, LongPress = 2, Drag = 3, Double = 4 };

    explicit InputListener(std::shared_ptr<InputCallback> callback);

    // The pointer is on this selection target.
    bool IsSelect = false;
    // The outcome of the current or the last press.
    State CurState = State::None;
    // The record given at registration, shared with the caller: a field the caller changes
    // later changes what runs.
    std::shared_ptr<InputCallback> Callback;

    void OnPointerDown();
    // Claims the press only for a target that listens for long presses.
    void OnLongPress();
    // Claims the press whatever the callbacks: a drag never ends in a click.
    void OnDrag();
    // Claims the press only for a target that listens for double clicks.
    void OnDoubleClick();
    // The click, when nothing else claimed the press, then the cancel with the final outcome.
    void OnPointerUp();
    void OnPointEnter();
    void OnPointExit();
};

// What a target hears. Every field starts empty and an empty one is skipped.
struct InputCallback {
    // At the release, when the press ended in none of the other outcomes.
    InputAction<> ClickCallBack;
    // At the press.
    InputAction<> PressCallBack;
    // Once per press, when it has lasted longer than the long-press time.
    InputAction<> LongPressCallBack;
    // Every frame while the press is a drag.
    InputAction<> DragCallBack;
    // During a press, when the pointer comes onto a selection target as the topmost UI element.
    InputAction<> PointEnterCallBack;
    // When the pointer leaves an entered selection target, and at every release.
    InputAction<> PointExitCallBack;
    // At the release that completes a double click.
    InputAction<> DoubleClickCallBack;
    // At every release, after the click, with the press's final outcome: the target's signal
    // that the press is over.
    InputAction<InputListener::State> CancelCallBack;
};
