#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/anim/Animator.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/data/Enum.h"
#include "engine/data/Record.h"
#include "engine/input/Input.h"
#include "engine/routine/Routine.h"
#include "engine/ui/Button.h"
#include "engine/ui/GroupAlpha.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "game/ShowCharaSet.h"
#include "input/InputListener.h"
#include "story/CharaShowData.h"
#include "story/NovelsContent.h"
#include "story_ui/UIImageSwitch.h"

// The single on-screen surface of the story, on the root of "Prefabs/UI/Novels/UINovelsPanel":
// the dialog box with its typed or faded text, the full-screen black screen with its own text,
// three portrait slots with name plates, the next-step tip, and the presenter panel with the
// move and confirm buttons shown while the player walks the character. Content playback and the
// story commands drive it; the player's confirmation (a tap on a confirm catcher or the space
// key) reaches the story runner through it.
//
// The routines it hands out run inside the caller's routine, so they outlive nothing but the
// panel itself: each one ends quietly if the panel is destroyed during one of its waits.
class UINovelsPanel : public stage::Behaviour {
    STAGE_BEHAVIOUR(UINovelsPanel, stage::Behaviour)

public:
    // Which text an operation means.
    enum class EShowType { None = 0, Dialog = 1, BlackScreen = 2 };
    STAGE_NESTED_ENUM(EShowType, None, Dialog, BlackScreen)
    // Which move button is held.
    enum class InputButtonState { None = 0, Left = 1, Right = 2 };
    STAGE_NESTED_ENUM(InputButtonState, None, Left, Right)

    using EPosType = CharaShowData::EPosType;
    using EEffType = CharaShowData::EEffType;

    UINovelsPanel();

    // The panel, set when it is created; none once it is destroyed.
    static UINovelsPanel* Instance() { return _instance.get(); }

    // The dialog box: bool parameter "IsShow".
    stage::Ref<stage::Animator> Anim_Dialog;
    // The portrait slots: int parameter "State" (the numbers of EEffType).
    stage::Ref<stage::Animator> Anim_Left;
    stage::Ref<stage::Animator> Anim_Right;
    stage::Ref<stage::Animator> Anim_Center;
    // 0 left speaker, 1 right or centre speaker, 2 black-type dialog.
    stage::Ref<UIImageSwitch> ImageSwitch_DialogBg;
    stage::Ref<stage::Image> Image_CharaCenter;
    stage::Ref<stage::Image> Image_CharaLeft;
    stage::Ref<stage::Image> Image_CharaRight;
    stage::Ref<stage::Text> Text_Dialog;
    // The player may continue; content playback shows and hides its object.
    stage::Ref<stage::Image> Image_NextStepTip;
    // The black screen's own quiet cue, in the tip's style: shown while a black-screen text waits
    // for a tap, hidden in the frame the tap is taken, so the player sees that it landed.
    stage::Ref<stage::Image> Image_BlackTapTip;
    // The name plates' objects and their texts.
    stage::Ref<stage::SceneObject> Trans_CharaNameLeft;
    stage::Ref<stage::SceneObject> Trans_CharaNameRight;
    stage::Ref<stage::Text> Text_CharaNameLeft;
    stage::Ref<stage::Text> Text_CharaNameRight;
    // The centre speaker's own plate, beyond the sides' (a centre portrait stands alone, so its
    // name would otherwise show nowhere); it goes when the centre slot closes.
    stage::Ref<stage::SceneObject> Trans_CharaNameCenter;
    stage::Ref<stage::Text> Text_CharaNameCenter;
    // Index = EBlackType.
    stage::Ref<UIImageSwitch> ImageSwitch_BlackBG;
    stage::Ref<stage::Text> Text_Content;
    // Opacity of the whole black screen.
    stage::Ref<stage::GroupAlpha> CanvasGroup_Black;
    // No operation uses it.
    stage::Ref<stage::SceneObject> Mask;
    stage::Ref<stage::SceneObject> PresenterPanel;
    // Input targets only: their objects are registered with the input manager.
    stage::Ref<stage::Button> Button_LeftMove;
    stage::Ref<stage::Button> Button_RightMove;
    stage::Ref<stage::Button> Button_Confire;
    // The fast-forward button of the story screen: on while the story fast-forwards.
    stage::Ref<stage::Toggle> Toggle_FastForward;

    // Seconds; what a fade time of -1 stands for.
    float FadeTime = 0.3f;
    // Set at the start of BlackEnter, cleared by BlackLeave: the flag changes when the step
    // runs, not when the fade ends.
    bool IsBlackShow = false;
    bool IsDialogShow = false;
    // Nothing reads or writes it.
    EShowType CurrentShowType = EShowType::None;
    // Always Left, Right and Center, iterated in that order.
    std::map<EPosType, CharaShowData> CurrentShowDict;
    // The position of the last SetCharaState; Clear() leaves it.
    EPosType LastShowPos = EPosType::None;
    // The dialog text's colour per dialog type; the authored map holds both types.
    std::map<EDialogType, stage::Color> DialogTextColorMap;
    EDialogType CurrentDialogType = EDialogType::DialogBox;
    InputButtonState CurrentButtonState = InputButtonState::None;
    // Set while something over the story has the player's attention (the in-story menu, the
    // history, a question): the keys confirm nothing beneath it. The menu sets it every frame.
    bool IsInputHeld = false;

    // Fast-forward, the player's way through lines already read: while Ctrl is held (pressed
    // while the story plays) or the fast-forward button is on, lines go on without waiting for
    // a confirmation, as in skip mode, and the run loop runs frames back to back (App's
    // fast-forward), so that every typing step and timed wait is the same, only sooner. It ends
    // where the player must act: when the panel goes away (the title), when it shows the
    // walking controls (an exploration), at StopFastForward (a mini game), and for Ctrl when
    // the key is released. A stopped fast-forward starts again only by a new press or tap.
    bool IsFastForward() const;
    // Turns the button's fast-forward on or off, as a tap on it does (and --fast-forward before
    // the story starts: it then begins when the story does).
    void SetFastForward(bool on);
    // Ends both kinds of fast-forward.
    void StopFastForward();

    // Nothing in the system reads it.
    bool IsShow() const { return IsBlackShow || IsDialogShow; }

    // Empties both texts and frees the portraits; the flags, colours, backgrounds and
    // LastShowPos stay.
    void Clear();
    // Returns the panel to the state a story first finds it in, whatever an earlier story left:
    // no text in either box (its fades stopped), the black screen transparent and not shown,
    // the dialog box hidden with its tip, every portrait slot free and closed, no name plate,
    // no last portrait position and the dialog type back to DialogBox. The game calls it when
    // it enters the title, so that the next story starts on a clean panel (a story that ended
    // on a black screen it never closed would otherwise show that text again).
    void ResetForNewStory();
    // Replaces the chosen text with `str` (callers pass the whole text to show).
    void SetContent(EShowType tp, std::string_view str);
    // Fades the whole chosen text in from transparent, then waits `fadeTime`.
    stage::Routine TextFadeIn(EShowType tp, float fadeTime);
    // Shows the black screen with background `tp`; -1 fades over FadeTime.
    stage::Routine BlackEnter(EBlackType tp, float fadeTime);
    // Fades the black screen's text out (when it has one), then the screen; afterwards the
    // text is empty and opaque white. -1 fades over FadeTime.
    stage::Routine BlackLeave(float fadeTime);
    // Starts a fade of the black screen without touching a flag. Nothing calls it.
    void _SetBlack(bool isShow, float fadeTime);
    // Shows the dialog box in style `tp`; ends in its first step.
    stage::Routine DialogEnter(EDialogType tp);
    // Hides the dialog box, waits FadeTime (the text stays while the box animates out), then
    // forgets the runner's text cache and clears the panel.
    stage::Routine DialogLeave();
    // Clears the instance and withdraws the input registrations made at creation.
    void OnDestory();

    // Portraits (UINovelsPanelChara.cpp).

    // Puts the placement `data` in its slot with `expression`, darkens the other side if it is
    // shown (a centre portrait closes both sides), picks the dialog background by side,
    // refreshes every slot's sprite and waits 0.3 s. `line`, the content that asks for it (none
    // from code), is named where the character has no picture for the expression.
    stage::Routine SetCharaState(ShowCharaSet data, int expression, std::string charaName,
                                 std::shared_ptr<const Novels::IContent> line = nullptr);
    // Frees one slot (Left, Right or Center) and closes its portrait; its name plate stays.
    void SetCharaClose(EPosType posType);
    // Image, size, mirroring and name plate of every occupied slot, from the records.
    void FreshSprite();

    STAGE_RECORD(UINovelsPanel) {
        STAGE_ABOUT(
            "the story's screen: dialog box, black screen, portraits, name plates and the move and "
            "confirm buttons");
        STAGE_FIELD(Anim_Dialog, "the dialog box's animator (bool IsShow)");
        STAGE_FIELD(Anim_Left,
                    "the left portrait slot's animator (int State: 0 Close, 1 Show, 2 Dark)");
        STAGE_FIELD(Anim_Right, "the right portrait slot's animator (int State)");
        STAGE_FIELD(Anim_Center, "the centre portrait slot's animator (int State)");
        STAGE_FIELD(ImageSwitch_DialogBg,
                    "the dialog box background: 0 left speaker, 1 right or centre, 2 black style");
        STAGE_FIELD(Image_CharaCenter, "the centre portrait");
        STAGE_FIELD(Image_CharaLeft, "the left portrait");
        STAGE_FIELD(Image_CharaRight, "the right portrait");
        STAGE_FIELD(Text_Dialog, "the dialog box's text");
        STAGE_FIELD(Image_NextStepTip, "the tip that the player may go on");
        STAGE_FIELD(Image_BlackTapTip, "the black screen's quiet cue that a text waits for a tap");
        STAGE_FIELD(Trans_CharaNameLeft, "the left name plate");
        STAGE_FIELD(Trans_CharaNameRight, "the right name plate");
        STAGE_FIELD(Text_CharaNameLeft, "the left name plate's text");
        STAGE_FIELD(Text_CharaNameRight, "the right name plate's text");
        STAGE_FIELD(Trans_CharaNameCenter, "the centre speaker's name plate");
        STAGE_FIELD(Text_CharaNameCenter, "the centre name plate's text");
        STAGE_FIELD(ImageSwitch_BlackBG, "the black screen's background, indexed by EBlackType");
        STAGE_FIELD(Text_Content, "the black screen's text");
        STAGE_FIELD(CanvasGroup_Black, "the black screen's opacity");
        STAGE_FIELD(Mask, "kept in the template; nothing uses it");
        STAGE_FIELD(PresenterPanel, "the panel of the move and confirm buttons");
        STAGE_FIELD(Button_LeftMove, "walks left while held");
        STAGE_FIELD(Button_RightMove, "walks right while held");
        STAGE_FIELD(Button_Confire, "confirms");
        STAGE_FIELD(Toggle_FastForward,
                    "the fast-forward button, on while the story fast-forwards");
        STAGE_FIELD(FadeTime, "seconds of a fade whose time is given as -1");
        STAGE_FIELD(DialogTextColorMap, "the dialog text's colour for each dialog type");
    }

protected:
    void Awake() override;
    // The space key, Ctrl, the walking controls and the fast-forward button, after every
    // per-frame update.
    void LateUpdate() override;
    // The title deactivates the panel: fast-forward ends there.
    void OnDisable() override;
    void OnDestroy() override;

private:
    // Three free slots under Left, Right and Center.
    static std::map<EPosType, CharaShowData> FreshShowDict();
    static void SetState(const stage::Ref<stage::Animator>& anim, EEffType state);

    // The panel's controls: the move and confirm buttons and the confirm catchers.
    void RegisterInput();
    void UnRegisterInput();
    void UpdateWalkingControls();
    void OnLeftMovePress();
    void OnLeftMoveCancel(InputListener::State state);
    void OnRightMovePress();
    void OnRightMoveCancel(InputListener::State state);
    void OnConfireClick();
    void OnConfirmBlockClick();
    void OnFastForwardChanged(bool isOn);
    // Ctrl pressed and released; the button shows whether the story fast-forwards.
    void UpdateFastForward(const stage::Input* input);

    // The keys that walk besides the move buttons, and those of fast-forward, named once.
    stage::Key _keyLeft, _keyRight, _keyA, _keyD, _keyLeftCtrl, _keyRightCtrl;
    // The two ways of fast-forward: the button (or --fast-forward), and Ctrl held.
    bool _fastForwardOn = false;
    bool _fastForwardHeld = false;

    // The line that put each slot's portrait, for the message of a missing expression.
    std::map<EPosType, std::shared_ptr<const Novels::IContent>> _slotLines;

    static inline stage::Ref<UINovelsPanel> _instance;
};
