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
        STAGE_ABOUT("the settings panel: music volume, typing interval, automatic wait and skip");
        STAGE_FIELD(Bgm_Value, "shows the music volume");
        STAGE_FIELD(Slider_BGM, "the music volume, percent 0..100");
        STAGE_FIELD(Text_TextAppear, "shows the typing interval");
        STAGE_FIELD(Slider_TextAppear, "seconds between typed characters");
        STAGE_FIELD(Text_TextDisable, "shows the automatic wait");
        STAGE_FIELD(Slider_TextDisable, "seconds of automatic wait after a text");
        STAGE_FIELD(Button_SkipOn, "turns skipping on, by its authored reactions");
        STAGE_FIELD(Button_SkipOff, "turns skipping off, by its authored reactions");
        STAGE_FIELD(Button_Close, "closes the panel's body, by its authored reactions");
        STAGE_FIELD(Content, "the panel's body, hidden until opened");
        STAGE_FIELD(Toggle_IsSkip, "the skip switch, saved as IsSkip");
        STAGE_FIELD(Sound_Value, "shows the sound-effect volume");
        STAGE_FIELD(Slider_Sound,
                    "the sound-effect volume, percent 0..100 (the mixer's SoundVolume)");
        STAGE_FIELD(Toggle_TapFinish,
                    "the \"Tap finishes the line\" switch, kept beside the save record");
        STAGE_FIELD(Text_Preview,
                    "the line that types at the chosen typing interval while the panel is open");
        STAGE_FIELD(PreviewLine, "the preview's text");
        STAGE_FIELD(PreviewHold, "seconds the typed preview stays whole before it types again");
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
