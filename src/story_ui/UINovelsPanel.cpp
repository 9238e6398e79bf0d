/*
 * Runs the story screen's dialog box, black screen, fast-forward and walking controls. Callers
 * await the enter, leave and fade routines; these set IsDialogShow and IsBlackShow at once and
 * then wait out the animation. Those two flags steer the rest: while one is set, Space or a tap on
 * a confirm catcher raises IsAcceptConfirm on the runner, and while both are clear a character in
 * its Move state gets the walking input. LateUpdate ties this together each frame, in a fixed
 * order. Awake must have run first, since it names the keys and registers the input that OnDestroy
 * withdraws.
 */
#include "story_ui/UINovelsPanel.h"

#include <algorithm>
#include <memory>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/data/Enum.h"
#include "engine/input/Input.h"
#include "engine/tween/Fades.h"
#include "explore/CharacterControl.h"
#include "foundation/RequireInstance.h"
#include "input/InputListenerManager.h"
#include "input/UIConfirmBlock.h"
#include "story/NovelsManager.h"

STAGE_REGISTER(UINovelsPanel);

using stage::Ref;
using stage::Routine;
using stage::Seconds;

UINovelsPanel::UINovelsPanel() : CurrentShowDict(FreshShowDict()) {}

// The map sorts by EPosType, so the order of insertion here has no effect. None gets no entry,
// which is how SetCharaState finds no record for it.
std::map<UINovelsPanel::EPosType, CharaShowData> UINovelsPanel::FreshShowDict() {
    std::map<EPosType, CharaShowData> slots;
    slots.emplace(EPosType::Left, CharaShowData());
    slots.emplace(EPosType::Right, CharaShowData());
    slots.emplace(EPosType::Center, CharaShowData());
    return slots;
}

void UINovelsPanel::SetState(const Ref<stage::Animator>& anim, EEffType state) {
    if (stage::Animator* animator = anim.get()) animator->SetInteger("State", int(state));
}

void UINovelsPanel::Awake() {
    // The panel that wakes last becomes the instance. An earlier one then fails the test in
    // OnDestroy and withdraws nothing.
    _instance = this;
    _keyLeft = stage::Key::FromName("Left");
    _keyRight = stage::Key::FromName("Right");
    _keyA = stage::Key::FromName("A");
    _keyD = stage::Key::FromName("D");
    _keyLeftCtrl = stage::Key::FromName("Left Ctrl");
    _keyRightCtrl = stage::Key::FromName("Right Ctrl");
    Clear();
    RegisterInput();
    if (stage::Toggle* toggle = Toggle_FastForward.get()) {
        toggle->SetIsOnWithoutNotify(false);
        // The listener holds a Ref instead of a bare this, so a change of the toggle after the
        // panel is destroyed finds it empty and does nothing.
        toggle->OnValueChanged.AddListener([self = Ref<UINovelsPanel>(this)](bool isOn) {
            if (UINovelsPanel* panel = self.get()) panel->OnFastForwardChanged(isOn);
        });
    }
}

void UINovelsPanel::OnDisable() {
    StopFastForward();
}

void UINovelsPanel::OnDestroy() {
    // A panel that is not the instance (a second one made by a debug scene, say) leaves the
    // registrations of the one that is alone.
    if (_instance.get() == this) OnDestory();
}

void UINovelsPanel::OnDestory() {
    _instance = nullptr;
    UnRegisterInput();
}

// --- Texts and the black screen --------------------------------------------------------------

void UINovelsPanel::Clear() {
    if (Text_Dialog) Text_Dialog->SetText("");
    if (Text_Content) Text_Content->SetText("");
    // The records go together with the animator states below. Resetting only the animators would
    // let the next FreshSprite fill the slots again from the old characters.
    CurrentShowDict = FreshShowDict();
    SetState(Anim_Right, EEffType::Close);
    SetState(Anim_Left, EEffType::Close);
    SetState(Anim_Center, EEffType::Close);
    if (Trans_CharaNameRight) Trans_CharaNameRight->SetActive(false);
    if (Trans_CharaNameLeft) Trans_CharaNameLeft->SetActive(false);
}

void UINovelsPanel::ResetForNewStory() {
    // Fades still running would write their old values back over the reset.
    for (stage::Entity* faded : {static_cast<stage::Entity*>(Text_Dialog.get()),
                                 static_cast<stage::Entity*>(Text_Content.get()),
                                 static_cast<stage::Entity*>(CanvasGroup_Black.get())})
        if (faded) stage::Tween::KillTweensOf(*faded);
    Clear();
    // A fade killed above can leave the text half transparent; setting the whole colour brings
    // back its alpha too.
    if (Text_Content) Text_Content->SetColor(stage::Color::White());
    if (CanvasGroup_Black) CanvasGroup_Black->SetAlpha(0);
    IsBlackShow = false;
    IsDialogShow = false;
    if (stage::Animator* dialog = Anim_Dialog.get()) dialog->SetBool("IsShow", false);
    if (Image_NextStepTip) Image_NextStepTip->Object().SetActive(false);
    // Clear() leaves this and the dialog type alone, so they are reset here.
    LastShowPos = EPosType::None;
    CurrentDialogType = EDialogType::DialogBox;
}

// Changes only the text: colour and alpha stay, so a widget faded to 0 stays invisible until
// something restores it. None does nothing.
void UINovelsPanel::SetContent(EShowType tp, std::string_view str) {
    switch (tp) {
        case EShowType::Dialog:
            if (Text_Dialog) Text_Dialog->SetText(str);
            break;
        case EShowType::BlackScreen:
            if (Text_Content) Text_Content->SetText(str);
            break;
        case EShowType::None:
            break;
    }
}

// With None, or a widget that is not set, nothing fades but the wait still runs, so the caller's
// timing stays the same. Unlike in BlackEnter, -1 is not replaced by FadeTime here.
Routine UINovelsPanel::TextFadeIn(EShowType tp, float fadeTime) {
    Ref<stage::Text> widget;
    if (tp == EShowType::Dialog) widget = Text_Dialog;
    if (tp == EShowType::BlackScreen) widget = Text_Content;
    if (widget) {
        // The whole text fades in, lines shown before included.
        widget->SetAlpha(0);
        // This only starts the fade; the wait below lasts equally long, so the caller resumes
        // about when the text is opaque.
        stage::Tween::FadeText(widget, 1, fadeTime);
    }
    co_await Seconds(fadeTime);
}

Routine UINovelsPanel::BlackEnter(EBlackType tp, float fadeTime) {
    // Only exactly -1 selects the default, and a float holds -1 exactly, so the comparison is
    // reliable. A time of 0 is passed on as 0.
    if (fadeTime == -1) fadeTime = FadeTime;
    if (ImageSwitch_BlackBG) ImageSwitch_BlackBG->SetImage(int(tp));
    stage::Tween::FadeGroup(CanvasGroup_Black, 1, fadeTime);
    IsBlackShow = true;
    co_await Seconds(fadeTime);
}

// Text and screen fade one after the other, each for fadeTime. With -1 and a FadeTime of 0.3 that
// makes 0.6 s when there is text and 0.3 s when there is none.
Routine UINovelsPanel::BlackLeave(float fadeTime) {
    // The panel can be destroyed during a wait, so self is tested after each one before a member
    // is touched.
    Ref<UINovelsPanel> self(this);
    if (fadeTime == -1) fadeTime = FadeTime;
    if (Text_Content && !Text_Content->GetText().empty()) {
        stage::Tween::FadeText(Text_Content, 0, fadeTime);
        co_await Seconds(fadeTime);
        if (!self) co_return;
    }
    stage::Tween::FadeGroup(CanvasGroup_Black, 0, fadeTime);
    // Cleared only after the text has faded, so a tap during that first phase still counts as a
    // confirmation.
    IsBlackShow = false;
    co_await Seconds(fadeTime);
    if (!self) co_return;
    if (Text_Content) {
        Text_Content->SetText("");
        // The fade left the alpha at 0, and the next SetContent would show nothing. The text is
        // emptied first, so the old words do not flash up again.
        Text_Content->SetColor(stage::Color::White());
    }
}

void UINovelsPanel::_SetBlack(bool isShow, float fadeTime) {
    stage::Tween::FadeGroup(CanvasGroup_Black, isShow ? 1.0f : 0.0f, fadeTime);
}

// --- The dialog box ---------------------------------------------------------------------------

Routine UINovelsPanel::DialogEnter(EDialogType tp) {
    if (Image_NextStepTip) Image_NextStepTip->Object().SetActive(false);
    CurrentDialogType = tp;
    // find() instead of operator[]: a missing type is reported, and no default colour slips into
    // the map.
    if (auto colour = DialogTextColorMap.find(tp); colour != DialogTextColorMap.end()) {
        if (Text_Dialog) Text_Dialog->SetColor(colour->second);
    } else {
        const stage::EnumEntry* name = stage::EnumInfoOf<EDialogType>().Find(int64_t(tp));
        stage::Log::Error(stage::Str("UINovelsPanel: DialogTextColorMap has no colour for the ",
                                     "dialog type ", name ? name->Name : "?", " (", int(tp),
                                     "); the dialog text keeps its colour"));
    }
    // A DialogBox keeps its background until a portrait picks the side.
    if (tp == EDialogType::Black && ImageSwitch_DialogBg) ImageSwitch_DialogBg->SetImage(2);
    IsDialogShow = true;
    if (Anim_Dialog) Anim_Dialog->SetBool("IsShow", true);
    // Nothing here waits; this co_return is what makes the function a coroutine.
    co_return;
}

Routine UINovelsPanel::DialogLeave() {
    Ref<UINovelsPanel> self(this);
    // Cleared before the wait, so a tap while the box animates out confirms nothing unless the
    // black screen is up.
    IsDialogShow = false;
    if (Anim_Dialog) Anim_Dialog->SetBool("IsShow", false);
    co_await Seconds(FadeTime);
    if (!self) co_return;
    if (NovelsManager* runner = RequireInstance<NovelsManager>("UINovelsPanel"))
        runner->CacheContent = std::string();
    Clear();
}

// --- Late in the frame ------------------------------------------------------------------------

void UINovelsPanel::LateUpdate() {
    // A scene without an input layer has no keys: nothing to read, and none is made here.
    stage::Input* input = GetScene().GetSystem<stage::Input>();
    if (input && input->KeyDown("Space") && (IsBlackShow || IsDialogShow))
        if (NovelsManager* runner = RequireInstance<NovelsManager>("UINovelsPanel"))
            runner->IsAcceptConfirm = true;
    // Ctrl first: the walking controls end a fast-forward that reaches an exploration, pressed
    // in this frame or earlier.
    UpdateFastForward(input);
    UpdateWalkingControls();
    // Without notifying, because the listener would treat the change as a tap: holding Ctrl would
    // set _fastForwardOn, and fast-forward would go on after the key is released.
    if (stage::Toggle* toggle = Toggle_FastForward.get())
        toggle->SetIsOnWithoutNotify(IsFastForward());
}

// --- Fast-forward -----------------------------------------------------------------------------

bool UINovelsPanel::IsFastForward() const {
    // The flags may be set while the panel is inactive; they count only once it is active in the
    // scene.
    return (_fastForwardOn || _fastForwardHeld) && Object().ActiveInHierarchy();
}

void UINovelsPanel::SetFastForward(bool on) {
    _fastForwardOn = on;
    // Tapping the lit button while Ctrl is held stops the hold too: the button shows both.
    if (!on) _fastForwardHeld = false;
}

void UINovelsPanel::StopFastForward() {
    _fastForwardOn = false;
    _fastForwardHeld = false;
    // Written here as well, so the button goes dark at once and not only at the next LateUpdate.
    if (stage::Toggle* toggle = Toggle_FastForward.get()) toggle->SetIsOnWithoutNotify(false);
}

void UINovelsPanel::OnFastForwardChanged(bool isOn) {
    SetFastForward(isOn);
}

void UINovelsPanel::UpdateFastForward(const stage::Input* input) {
    if (!input) return;
    const bool held = input->KeyHeld(_keyLeftCtrl) || input->KeyHeld(_keyRightCtrl);
    // Only a fresh press starts the hold. After StopFastForward a Ctrl that is still down does not
    // start it again.
    if (input->KeyDown(_keyLeftCtrl) || input->KeyDown(_keyRightCtrl)) _fastForwardHeld = true;
    // Comes last, so a press and release within one frame ends as not held. With both Ctrl keys
    // down, releasing one keeps the hold.
    if (!held) _fastForwardHeld = false;
}

void UINovelsPanel::UpdateWalkingControls() {
    CharacterControl* character = CharacterControl::Instance();
    if (IsDialogShow || IsBlackShow || !character ||
        character->State != CharacterControl::EState::Move) {
        if (PresenterPanel) PresenterPanel->SetActive(false);
        // Forgets a button still held when the controls go away; otherwise the character would
        // walk off by itself when they return.
        CurrentButtonState = InputButtonState::None;
        return;
    }
    if (PresenterPanel) PresenterPanel->SetActive(true);
    // The player walks now: the story waits for them, not for time.
    StopFastForward();
    float move = CurrentButtonState == InputButtonState::Right  ? 1.0f
                 : CurrentButtonState == InputButtonState::Left ? -1.0f
                                                                : 0.0f;
    // The keyboard walks exactly when the buttons would: the arrows and A/D, while held. Held
    // the opposite way to a button (or to each other), they cancel out.
    if (stage::Input* input = GetScene().GetSystem<stage::Input>()) {
        // Right button with the left arrow gives 1 - 1 = 0. Right button with D gives 1 + 1 = 2,
        // which the clamp brings back to 1, so two inputs the same way walk no faster.
        const bool right = input->KeyHeld(_keyRight) || input->KeyHeld(_keyD);
        const bool left = input->KeyHeld(_keyLeft) || input->KeyHeld(_keyA);
        if (right || left)
            move = std::clamp(move + (right ? 1.0f : 0.0f) - (left ? 1.0f : 0.0f), -1.0f, 1.0f);
    }
    // Written in each walking frame, 0 included; that 0 is what stops the character after a
    // release.
    character->MoveInput = move;
}

// --- The panel's controls ---------------------------------------------------------------------

void UINovelsPanel::RegisterInput() {
    using Priority = InputListenerManager::PriorityType;
    if (Button_LeftMove) {
        auto left = std::make_shared<InputCallback>();
        left->PressCallBack = {this, &UINovelsPanel::OnLeftMovePress};
        left->CancelCallBack = {this, &UINovelsPanel::OnLeftMoveCancel};
        InputListenerManager::RegisterInputEvent(Button_LeftMove->Object(), left,
                                                 Priority::UITigger);
    }
    if (Button_RightMove) {
        auto right = std::make_shared<InputCallback>();
        right->PressCallBack = {this, &UINovelsPanel::OnRightMovePress};
        right->CancelCallBack = {this, &UINovelsPanel::OnRightMoveCancel};
        InputListenerManager::RegisterInputEvent(Button_RightMove->Object(), right,
                                                 Priority::UITigger);
    }
    if (Button_Confire) {
        auto confire = std::make_shared<InputCallback>();
        confire->ClickCallBack = {this, &UINovelsPanel::OnConfireClick};
        InputListenerManager::RegisterInputEvent(Button_Confire->Object(), confire,
                                                 Priority::UITigger);
    }
    // Registered under the component type, not an object, so the panel needs no reference to a
    // confirm catcher.
    auto confirm = std::make_shared<InputCallback>();
    confirm->ClickCallBack = {this, &UINovelsPanel::OnConfirmBlockClick};
    InputListenerManager::RegisterInputEvent(stage::TypeOf<UIConfirmBlock>(), confirm,
                                             Priority::UI);
}

void UINovelsPanel::UnRegisterInput() {
    InputListenerManager::UnInputRegister(stage::TypeOf<UIConfirmBlock>());
    // Skips a button that is not set, just as RegisterInput does.
    for (const Ref<stage::Button>& button : {Button_LeftMove, Button_RightMove, Button_Confire})
        if (button)
            InputListenerManager::UnInputRegister(Ref<stage::SceneObject>(&button->Object()));
}

void UINovelsPanel::OnLeftMovePress() {
    CurrentButtonState = InputButtonState::Left;
}

void UINovelsPanel::OnLeftMoveCancel(InputListener::State) {
    // Clears only its own direction. Hold left, then press right: the state is Right, and
    // releasing left must not stop the walk. Releasing right then gives None, even with left still
    // held.
    if (CurrentButtonState == InputButtonState::Left) CurrentButtonState = InputButtonState::None;
}

void UINovelsPanel::OnRightMovePress() {
    CurrentButtonState = InputButtonState::Right;
}

void UINovelsPanel::OnRightMoveCancel(InputListener::State) {
    if (CurrentButtonState == InputButtonState::Right) CurrentButtonState = InputButtonState::None;
}

void UINovelsPanel::OnConfireClick() {
    // It drives the walking character; it never raises IsAcceptConfirm.
    if (CharacterControl* character = CharacterControl::Instance()) character->OnConfire();
}

void UINovelsPanel::OnConfirmBlockClick() {
    // The same condition as for the Space key: a tap while the player walks leaves the runner's
    // flag alone.
    if (!IsBlackShow && !IsDialogShow) return;
    if (NovelsManager* runner = RequireInstance<NovelsManager>("UINovelsPanel"))
        runner->IsAcceptConfirm = true;
}
