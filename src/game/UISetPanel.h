#pragma once

#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/data/Record.h"
#include "engine/ui/Button.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"

// The settings panel: music volume, typing interval, automatic wait and skip, shown from and
// written to the save record; and beside them the sound-effect volume and "Tap finishes the
// line", shown from and written to the player's preferences (SaveManager::Prefs, stored under a
// key of their own, SaveManager::SavePreferences). While the body is open, a preview line types
// at the typing delay the slider shows, on unscaled time (the story may be paused behind the
// panel), over and over with a pause between. It lives in the UI root's template, active from the
// start with its body (Content) hidden; authored reactions open and close the body. Its set-up on
// the first frame is where the saved music volume reaches the audio manager, so it must not wait
// for the player to open it.
//
// The open body closes with Escape or the system's back action (SDL's "AC Back", Android's back
// button) as well as with its close button and a tap outside its card (both authored), so that a
// player who cannot reach the button is never stuck in it.
//
// Changes are written coalesced: any number within a frame give one write on the panel's next
// per-frame update (or when the panel is disabled first). The write is the save owner's settings
// write (SaveManager::SaveSettings): the record with the story position it stored last, so that
// a setting changed on the title keeps the player's progress, and the settings on their own.
class UISetPanel : public stage::Behaviour {
    STAGE_BEHAVIOUR(UISetPanel, stage::Behaviour)

public:
    stage::Ref<stage::Text> Bgm_Value;
    // Percent, 0 to 100.
    stage::Ref<stage::Slider> Slider_BGM;
    stage::Ref<stage::Text> Text_TextAppear;
    // Seconds between typed characters.
    stage::Ref<stage::Slider> Slider_TextAppear;
    stage::Ref<stage::Text> Text_TextDisable;
    // Seconds of automatic wait after a text.
    stage::Ref<stage::Slider> Slider_TextDisable;
    // The three buttons carry authored reactions only.
    stage::Ref<stage::Button> Button_SkipOn;
    stage::Ref<stage::Button> Button_SkipOff;
    stage::Ref<stage::Button> Button_Close;
    // The panel's body.
    stage::Ref<stage::SceneObject> Content;
    stage::Ref<stage::Toggle> Toggle_IsSkip;
    stage::Ref<stage::Text> Sound_Value;
    // Percent, 0 to 100.
    stage::Ref<stage::Slider> Slider_Sound;
    stage::Ref<stage::Toggle> Toggle_TapFinish;
    // Types PreviewLine at the chosen delay while the body is open.
    stage::Ref<stage::Text> Text_Preview;
    std::string PreviewLine = "The lamp turns, and the sea answers.";
    // Seconds the whole preview line stays before it types again.
    float PreviewHold = 1.2f;

    // The texts the value labels show: the default number form ("100", "55.5"), "0.00" + "s"
    // and "0.0" + "s", each rounded half away from zero.
    static std::string FormatDefault(float value);
    static std::string FormatSeconds2(float value);
    static std::string FormatSeconds1(float value);

    // The keys that close the open body.
    static constexpr const char* kCloseKeys[] = {"Escape", "AC Back"};

    // Whether a change waits to be written on the next frame.
    bool IsChangePending() const { return _isChange || _isPreferenceChange; }

    STAGE_RECORD(UISetPanel) {
        STAGE_FIELD(Bgm_Value);
        STAGE_FIELD(Slider_BGM);
        STAGE_FIELD(Text_TextAppear);
        STAGE_FIELD(Slider_TextAppear);
        STAGE_FIELD(Text_TextDisable);
        STAGE_FIELD(Slider_TextDisable);
        STAGE_FIELD(Button_SkipOn);
        STAGE_FIELD(Button_SkipOff);
        STAGE_FIELD(Button_Close);
        STAGE_FIELD(Content);
        STAGE_FIELD(Toggle_IsSkip);
        STAGE_FIELD(Sound_Value);
        STAGE_FIELD(Slider_Sound);
        STAGE_FIELD(Toggle_TapFinish);
        STAGE_FIELD(Text_Preview);
        STAGE_FIELD(PreviewLine);
        STAGE_FIELD(PreviewHold);
    }

protected:
    // Set-up, steps S1 to S10.
    void Start() override;
    void Update() override;
    void OnDisable() override;

private:
    void CloseOnBackKeys();
    void OnSkipChanged(bool isOn);
    void OnBgmChanged(float value);
    void OnTextAppearChanged(float value);
    void OnTextDisableChanged(float value);
    void OnSoundChanged(float value);
    void OnTapFinishChanged(bool isOn);
    void WritePending();
    // Advances the preview line by this frame's unscaled time; restarts it when the body opens.
    void TypePreview();

    bool _isChange = false;
    bool _isPreferenceChange = false;
    // Unscaled seconds since the preview line began typing; negative while the body is closed.
    float _previewClock = -1;
    // Characters of the preview line shown now, so that the text is set only when it changes.
    size_t _previewShown = size_t(-1);
};
