#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/data/Record.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "foundation/MonoSingleton.h"

// A question before something is lost (going back to the title, starting over a save,
// quitting): the question, Yes and No, over a dim that takes every tap, so nothing beneath it
// is touched while it is up. Yes runs what was asked for; No, a tap outside the card and the
// Escape key leave everything as it was. The keys reach it through whoever holds the keyboard
// (the in-story menu): Enter and Space press the answer that has the focus, the arrow keys and
// Tab move the focus. A question opens with No focused unless the asker says otherwise: every
// question here comes before a loss, and Space and Enter also confirm the story's lines, so one
// press out of habit must not wipe a save.
//
// It lives in the in-story menu's template ("Prefabs/UI/Menu/UIStoryMenu"), which the UI root
// holds, so it is there on the title as in the story. A UI without one asks nothing: callers
// go on as if the player had said yes (RequireInstance is not used, since a test world without
// the menu is a normal state).
class UIConfirmDialog : public MonoSingleton<UIConfirmDialog> {
    STAGE_BEHAVIOUR(UIConfirmDialog, MonoSingleton<UIConfirmDialog>)

public:
    // The dim and the card; hidden until a question is asked.
    stage::Ref<stage::SceneObject> Content;
    stage::Ref<stage::Text> Text_Question;
    stage::Ref<stage::Button> Button_Yes;
    stage::Ref<stage::Button> Button_No;
    // The dim around the card: a tap on it answers no.
    stage::Ref<stage::Button> Button_Outside;
    // The keyboard's focus marks, shown on the answer that Enter would press.
    stage::Ref<stage::SceneObject> Focus_Yes;
    stage::Ref<stage::SceneObject> Focus_No;

    // Asks `question`. `yes` runs after the dialog has closed, when the player agrees; nothing
    // runs otherwise. A question asked while another is up replaces it (the first is answered
    // no). The keyboard's focus starts on Yes only with `focusYes`.
    void Ask(std::string_view question, std::function<void()> yes, bool focusYes = false);
    bool IsOpen() const;
    const std::string& Question() const { return _question; }

    // Answers the open question; nothing when none is open.
    void Answer(bool yes);
    // The keyboard: Enter or Space, and a move of the focus to the other answer.
    void PressFocused() { Answer(_focusYes); }
    void MoveFocus();
    bool FocusIsYes() const { return _focusYes; }

    STAGE_RECORD(UIConfirmDialog) {
        STAGE_ABOUT("the card that asks before something is lost: a question with Yes and No");
        STAGE_FIELD(Content, "the card and its dim, hidden until a question is asked");
        STAGE_FIELD(Text_Question, "shows the question");
        STAGE_FIELD(Button_Yes, "answers yes: the asked action runs");
        STAGE_FIELD(Button_No, "answers no: everything stays as it was");
        STAGE_FIELD(Button_Outside, "the dim around the card: a tap on it answers no");
        STAGE_FIELD(Focus_Yes, "the glow on Yes while the keyboard focus is there");
        STAGE_FIELD(Focus_No, "the glow on No while the keyboard focus is there");
    }

protected:
    void Initialize() override;

private:
    void ShowFocus();

    std::string _question;
    std::function<void()> _yes;
    bool _focusYes = false;
};
