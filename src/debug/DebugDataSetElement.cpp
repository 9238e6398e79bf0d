/*
 * Binds one row's widgets to a single stored callback. Install first drops the listeners an
 * earlier call left, then fills the widgets, and last adds at most one new listener, on the button
 * or on the input, which hands the input's text to the callback. The two listener ids are the
 * state that lets a later Install undo this one.
 */
#include "debug/DebugDataSetElement.h"

#include "engine/core/SceneObject.h"

STAGE_REGISTER(DebugDataSetElement);

void DebugDataSetElement::Withdraw() {
    if (stage::Button* button = m_Button.get(); button && _pressListener)
        button->OnClick.RemoveListener(_pressListener);
    if (stage::InputField* input = m_Input.get(); input && _editListener)
        input->OnValueChanged.RemoveListener(_editListener);
    // Zero means no listener. Both ids are cleared even when a widget is already gone, so a later
    // call has nothing stale to remove.
    _pressListener = _editListener = 0;
}

void DebugDataSetElement::Install(std::string_view name, std::string_view value,
                                  InputType inputType, Callback callback) {
    Withdraw();
    _callback = std::move(callback);
    if (stage::Text* label = m_KeyName.get()) label->SetText(name);
    // Written while neither listener of this row is attached, so the starting text cannot reach
    // the new callback as an edit.
    if (stage::InputField* input = m_Input.get()) input->SetText(value);
    stage::Button* button = m_Button.get();
    if (button) button->Object().SetActive(false);

    // The reactions reach this row through a Ref: the row may be destroyed with its panel while
    // a press or an edit is being handled.
    stage::Ref<DebugDataSetElement> self = this;
    switch (inputType) {
        case InputType::Button:
            if (!button) break;
            button->Object().SetActive(true);
            _pressListener = button->OnClick.AddListener([self] {
                DebugDataSetElement* row = self.get();
                if (!row || !row->_callback) return;
                stage::InputField* input = row->m_Input.get();
                // A copy: the callback may change the input's text.
                const std::string text = input ? input->GetText() : std::string();
                row->_callback(text);
            });
            break;
        case InputType::Text:
            if (stage::InputField* input = m_Input.get())
                _editListener = input->OnValueChanged.AddListener([self](const std::string& text) {
                    DebugDataSetElement* row = self.get();
                    // Clearing the input reports nothing here, whereas a button press on an empty
                    // input does call back, with an empty text.
                    if (!row || !row->_callback || text.empty()) return;
                    row->_callback(text);
                });
            break;
    }
}
