#pragma once

#include <string>
#include <string_view>

#include "engine/core/Ref.h"
#include "engine/data/Record.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIEvent.h"
#include "engine/ui/Widget.h"

namespace stage {

// A one-line text entry. A tap focuses it; while focused it takes the keyboard's text input,
// Backspace removes the last character, and Return (or a tap anywhere else) ends the edit and
// runs OnEndEdit. The text is shown by TextComponent; Placeholder shows while it is empty.
class InputField : public Widget, public IPointerClickHandler {
    STAGE_BEHAVIOUR(InputField, Widget)
public:
    Ref<Text> TextComponent;
    Ref<Graphic> Placeholder;
    // Characters (not bytes) at most; 0: no limit.
    int CharacterLimit = 0;
    // Runs with the new text after each change made by typing.
    UIEvent<const std::string&> OnValueChanged;
    // Runs with the text when an edit ends.
    UIEvent<const std::string&> OnEndEdit;

    const std::string& GetText() const { return _text; }
    // Replaces the text (and shows it) without running either event.
    void SetText(std::string_view text);
    bool IsFocused() const { return _focused; }
    void Focus();
    // Ends the edit and runs OnEndEdit, if it was focused.
    void EndEdit();

    void OnPointerClick(const PointerEventData& event) override;

    STAGE_RECORD(InputField) {
        STAGE_ABOUT("a one-line text entry");
        STAGE_FIELD(Interactable, "off: the player cannot use it");
        STAGE_FIELD(TextComponent, "the text that shows what was typed");
        STAGE_FIELD(Placeholder, "shown while nothing is typed");
        STAGE_FIELD(CharacterLimit, "most characters (not bytes); 0: no limit");
        stageFields.Field("Text", &InputField::_text, "the text at the start");
    }

protected:
    void Awake() override;
    void Update() override;
    void OnDisable() override;

private:
    void Show();
    size_t CharacterCount() const;

    std::string _text;
    bool _focused = false;
    bool _focusedThisFrame = false;
};

}  // namespace stage
