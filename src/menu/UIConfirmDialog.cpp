/*
 * Shows one question at a time and keeps its action until the answer. Initialize wires the buttons
 * to Answer and hides the card, Ask stores the action and shows the card, and Answer hides it
 * again. Whether a question is open is read from Content's own active state, so without Content
 * Answer does nothing.
 */
#include "menu/UIConfirmDialog.h"

#include <utility>

#include "menu/MenuEvents.h"

STAGE_REGISTER(UIConfirmDialog);

namespace {

void BindAnswer(const stage::Ref<stage::Button>& button, UIConfirmDialog& dialog, bool yes) {
    stage::Button* target = button.get();
    if (!target) return;
    target->OnClick.RemoveAllListeners();
    stage::Ref<UIConfirmDialog> self(&dialog);
    target->OnClick.AddListener([self, yes] {
        if (UIConfirmDialog* owner = self.get()) owner->Answer(yes);
    });
}

}  // namespace

void UIConfirmDialog::Initialize() {
    BindAnswer(Button_Yes, *this, true);
    BindAnswer(Button_No, *this, false);
    BindAnswer(Button_Outside, *this, false);
    if (Content) Content->SetActive(false);
}

bool UIConfirmDialog::IsOpen() const {
    return Content && Content->ActiveInHierarchy();
}

void UIConfirmDialog::Ask(std::string_view question, std::function<void()> yes, bool focusYes) {
    // Must come before the fields below are set: Answer reports the old _question and drops the
    // old _yes.
    if (IsOpen()) Answer(false);
    _question = std::string(question);
    _yes = std::move(yes);
    _focusYes = focusYes;
    if (Text_Question) Text_Question->SetText(_question);
    ShowFocus();
    if (Content) Content->SetActive(true);
    ReportMenuEvent("confirm", "asked", "text", _question);
}

void UIConfirmDialog::Answer(bool yes) {
    if (!IsOpen()) return;
    // Closed before the answer runs: what it opens (the title, another question) is not
    // closed by it.
    Content->SetActive(false);
    // Taken out before it is called, since the action may itself call Ask, which stores a new
    // _yes.
    std::function<void()> action = std::exchange(_yes, nullptr);
    ReportMenuEvent("confirm", yes ? "yes" : "no", "text", _question);
    if (yes && action) action();
}

void UIConfirmDialog::MoveFocus() {
    if (!IsOpen()) return;
    _focusYes = !_focusYes;
    ShowFocus();
}

void UIConfirmDialog::ShowFocus() {
    if (Focus_Yes) Focus_Yes->SetActive(_focusYes);
    if (Focus_No) Focus_No->SetActive(!_focusYes);
}
