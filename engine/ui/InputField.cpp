/*
 * Edits a string from the input layer's typed text while focused. A click leads to Focus, which
 * turns text input on; Update then ends the edit on a press elsewhere, or applies typed text,
 * Backspace and Return in that order; EndEdit turns text input off and reports the text. Code that
 * changes the text must call Show to bring the display and placeholder up to date.
 */
#include "engine/ui/InputField.h"

#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/ui/EventSystem.h"

STAGE_REGISTER(stage::InputField);

namespace stage {

namespace {

bool IsContinuationByte(char c) {
    // In UTF-8, bytes of the form 10xxxxxx continue a character, so the other bytes mark where
    // characters start.
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

}  // namespace

void InputField::Awake() {
    Show();
}

void InputField::SetText(std::string_view text) {
    _text = std::string(text);
    Show();
}

void InputField::Show() {
    if (Text* shown = TextComponent.get()) shown->SetText(_text);
    if (Graphic* placeholder = Placeholder.get()) placeholder->SetEnabled(_text.empty());
}

size_t InputField::CharacterCount() const {
    size_t count = 0;
    for (char c : _text)
        if (!IsContinuationByte(c)) ++count;
    return count;
}

void InputField::Focus() {
    if (_focused || !IsInteractable()) return;
    _focused = true;
    // Lets the next Update skip the press check, so a press from the frame that gave focus cannot
    // end the edit at once.
    _focusedThisFrame = true;
    Input::Of(GetScene()).SetTextInput(true);
}

void InputField::EndEdit() {
    if (!_focused) return;
    // Cleared before the event runs, so a handler that calls EndEdit again, or disables the field,
    // gets no second OnEndEdit.
    _focused = false;
    Input::Of(GetScene()).SetTextInput(false);
    OnEndEdit.Invoke(_text);
}

void InputField::OnPointerClick(const PointerEventData&) {
    Focus();
}

void InputField::OnDisable() {
    EndEdit();
}

void InputField::Update() {
    if (!_focused) return;
    Input& input = Input::Of(GetScene());

    // A press that starts anywhere but on this field ends the edit.
    if (!_focusedThisFrame) {
        EventSystem* events = EventSystem::Current(GetScene());
        for (const Touch& touch : input.Touches()) {
            if (touch.Phase != TouchPhase::Began) continue;
            SceneObject* pressed = events ? events->PressObject() : nullptr;
            bool onThis = false;
            // Climbs from the pressed object, so a press on a child, such as the shown text,
            // counts as on the field.
            for (SceneObject* up = pressed; up; up = up->Parent())
                if (up == &Object()) onThis = true;
            if (!onThis) {
                EndEdit();
                return;
            }
        }
    }
    _focusedThisFrame = false;

    bool changed = false;
    if (!input.TypedText().empty()) {
        for (size_t at = 0; at < input.TypedText().size();) {
            // One UTF-8 character at a time, so the limit counts characters.
            size_t end = at + 1;
            while (end < input.TypedText().size() && IsContinuationByte(input.TypedText()[end]))
                ++end;
            // At the limit the rest of this frame's typed text is dropped.
            if (CharacterLimit > 0 && CharacterCount() >= size_t(CharacterLimit)) break;
            _text.append(input.TypedText().substr(at, end - at));
            changed = true;
            at = end;
        }
    }
    if (input.KeyDown("Backspace") && !_text.empty()) {
        // Steps back to the character's first byte: a two-byte character at the end loses both
        // bytes.
        size_t end = _text.size() - 1;
        while (end > 0 && IsContinuationByte(_text[end]))
            --end;
        _text.erase(end);
        changed = true;
    }
    if (changed) {
        Show();
        OnValueChanged.Invoke(_text);
    }
    // Comes last, so text typed in the same frame as Return is in what OnEndEdit receives.
    if (input.KeyDown("Return")) EndEdit();
}

}  // namespace stage
