#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/data/Enum.h"
#include "engine/data/Record.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIEvent.h"

// One row of a debug panel: a label, a text input and an optional button. Install gives the row
// its label, its first text and what it reports: every non-empty edit of the text (Text), or
// the text as it stands at each press of the button (Button).
class DebugDataSetElement : public stage::Behaviour {
    STAGE_BEHAVIOUR(DebugDataSetElement, stage::Behaviour)
public:
    enum class InputType { Text = 0, Button = 1 };
    STAGE_NESTED_ENUM(InputType, Text, Button)

    using Callback = std::function<void(const std::string& text)>;

    stage::Ref<stage::Text> m_KeyName;
    stage::Ref<stage::InputField> m_Input;
    stage::Ref<stage::Button> m_Button;

    // Sets the label and the input's text and hides the button; then, for Button, shows it and
    // reports the input's text at each press; for Text, reports each change of the text that
    // leaves it non-empty. A second Install replaces what the first reported to.
    void Install(std::string_view name, std::string_view value, InputType inputType,
                 Callback callback);

    STAGE_RECORD(DebugDataSetElement) {
        STAGE_ABOUT("one row of a debug panel: a label, a text input and an optional button");
        STAGE_FIELD(m_KeyName, "the row's label");
        STAGE_FIELD(m_Input, "the text input");
        STAGE_FIELD(m_Button, "the button of a row that reports on a press; empty: none");
    }

private:
    void Withdraw();

    Callback _callback;
    uint64_t _pressListener = 0;
    uint64_t _editListener = 0;
};
