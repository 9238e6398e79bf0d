/*
 * Turns the manager's pointer steps into callbacks, with CurState deciding who owns the press. A
 * press resets it to None, a long press or double click claims it only from None, and a drag takes
 * it over regardless.
 */
#include "input/InputListener.h"

#include "engine/core/Log.h"

// Each callback is copied before it runs: it may overwrite its own field of the shared record.

InputListener::InputListener(std::shared_ptr<InputCallback> callback)
    : Callback(std::move(callback)) {
    STAGE_ASSERT(Callback, "an InputListener was made without an InputCallback; register an ",
                 "empty record instead of none");
}

void InputListener::OnPointerDown() {
    CurState = State::None;
    InputAction<> press = Callback->PressCallBack;
    press();
}

void InputListener::OnLongPress() {
    InputAction<> longPress = Callback->LongPressCallBack;
    // Without a callback the state stays None, so a long hold can still end in a click.
    if (!longPress || CurState != State::None) return;
    CurState = State::LongPress;
    longPress();
}

void InputListener::OnDrag() {
    // A held press that starts moving hears cancel(LongPress) once here, then cancel(Drag) at
    // release.
    if (CurState == State::LongPress) {
        InputAction<State> cancel = Callback->CancelCallBack;
        cancel(State::LongPress);
        CurState = State::None;
    }
    CurState = State::Drag;
    InputAction<> drag = Callback->DragCallBack;
    drag();
}

void InputListener::OnDoubleClick() {
    InputAction<> doubleClick = Callback->DoubleClickCallBack;
    // The manager calls this before OnPointerUp, so claiming Double suppresses the click.
    if (!doubleClick || CurState != State::None) return;
    CurState = State::Double;
    doubleClick();
}

void InputListener::OnPointerUp() {
    InputAction<> click = Callback->ClickCallBack;
    if (click && CurState == State::None) {
        CurState = State::Click;
        click();
    }
    InputAction<State> cancel = Callback->CancelCallBack;
    cancel(CurState);
}

void InputListener::OnPointEnter() {
    // Called every frame of a press; only the first one on the target gets through.
    if (IsSelect) return;
    IsSelect = true;
    InputAction<> enter = Callback->PointEnterCallBack;
    enter();
}

void InputListener::OnPointExit() {
    if (!IsSelect) return;
    IsSelect = false;
    InputAction<> exit = Callback->PointExitCallBack;
    exit();
}
