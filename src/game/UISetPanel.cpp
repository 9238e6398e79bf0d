#include "game/UISetPanel.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "audio/AudioManager.h"
#include "engine/input/Input.h"
#include "foundation/RequireInstance.h"
#include "game/SaveManager.h"

STAGE_REGISTER(UISetPanel);

namespace {

// Asked for at every use: Continue replaces the record as a whole.
SaveConfig& Record() {
    return *SaveManager::Instance()->Cfg;
}

PlayerPreferences& Prefs() {
    return SaveManager::Instance()->Prefs;
}

void Show(const stage::Ref<stage::Text>& label, const std::string& text) {
    if (stage::Text* target = label.get()) target->SetText(text);
}

// Fixed decimals, with a half rounded away from zero (0.125 gives "0.13").
std::string Fixed(float value, int decimals) {
    const double scale = decimals == 2 ? 100.0 : 10.0;
    double rounded = std::round(double(value) * scale) / scale;
    if (rounded == 0) rounded = 0;  // no "-0.0"
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, rounded);
    return buffer;
}

// The bytes of the first `count` characters of a UTF-8 text (a byte that does not start a
// character joins the one before it), so that the preview never shows half a character.
size_t PreviewPrefixBytes(std::string_view text, size_t count) {
    size_t bytes = 0;
    for (size_t characters = 0; bytes < text.size(); ++bytes) {
        if ((static_cast<unsigned char>(text[bytes]) & 0xC0) == 0x80) continue;
        if (characters++ == count) break;
    }
    return bytes;
}

size_t CharacterCount(std::string_view text) {
    size_t count = 0;
    for (char byte : text)
        count += (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
    return count;
}

}  // namespace

std::string UISetPanel::FormatDefault(float value) {
    // The shortest text that reads back as the same float: 100 shows "100", 55.5 "55.5".
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string UISetPanel::FormatSeconds2(float value) {
    return Fixed(value, 2) + "s";
}

std::string UISetPanel::FormatSeconds1(float value) {
    return Fixed(value, 1) + "s";
}

void UISetPanel::Start() {
    const SaveConfig& record = Record();
    stage::Slider* bgm = Slider_BGM.get();
    stage::Slider* appear = Slider_TextAppear.get();
    stage::Slider* disable = Slider_TextDisable.get();

    // S1: the body waits for the player to open it.
    if (stage::SceneObject* content = Content.get()) content->SetActive(false);

    // S2 to S5: the sliders from the record; the saved music volume reaches the audio manager
    // here and nowhere else.
    if (bgm) bgm->SetValue(float(record.BgmVolume));
    if (AudioManager* audio = RequireInstance<AudioManager>("UISetPanel"))
        audio->SetBgmVolume(float(record.BgmVolume) / 100.0f);
    if (appear) appear->SetValue(float(record.CharSpeed) / 1000.0f);
    if (disable) disable->SetValue(float(record.ForceTextWait) / 1000.0f);

    // S6 to S8: the labels show the sliders' values after their own clamping.
    if (bgm) Show(Bgm_Value, FormatDefault(bgm->Value()));
    if (appear) Show(Text_TextAppear, FormatSeconds2(appear->Value()));
    if (disable) Show(Text_TextDisable, FormatSeconds1(disable->Value()));

    // S9.
    if (stage::Toggle* skip = Toggle_IsSkip.get()) skip->SetIsOn(record.IsSkip);

    // The preferences beside them; the saved sound volume reaches the mixer here.
    const PlayerPreferences& prefs = Prefs();
    if (stage::Slider* sound = Slider_Sound.get()) {
        sound->SetValue(float(prefs.SoundVolume));
        Show(Sound_Value, FormatDefault(sound->Value()));
    }
    if (AudioManager* audio = RequireInstance<AudioManager>("UISetPanel"))
        audio->SetSoundVolume(float(prefs.SoundVolume) / 100.0f);
    if (stage::Toggle* tap = Toggle_TapFinish.get()) tap->SetIsOn(prefs.IsTapFinishLine);

    // S10: bound last, so that setting the values above wrote nothing.
    stage::Ref<UISetPanel> self(this);
    if (stage::Slider* sound = Slider_Sound.get())
        sound->OnValueChanged.AddListener([self](float value) {
            if (UISetPanel* panel = self.get()) panel->OnSoundChanged(value);
        });
    if (stage::Toggle* tap = Toggle_TapFinish.get())
        tap->OnValueChanged.AddListener([self](bool isOn) {
            if (UISetPanel* panel = self.get()) panel->OnTapFinishChanged(isOn);
        });
    if (stage::Toggle* skip = Toggle_IsSkip.get())
        skip->OnValueChanged.AddListener([self](bool isOn) {
            if (UISetPanel* panel = self.get()) panel->OnSkipChanged(isOn);
        });
    if (bgm)
        bgm->OnValueChanged.AddListener([self](float value) {
            if (UISetPanel* panel = self.get()) panel->OnBgmChanged(value);
        });
    if (appear)
        appear->OnValueChanged.AddListener([self](float value) {
            if (UISetPanel* panel = self.get()) panel->OnTextAppearChanged(value);
        });
    if (disable)
        disable->OnValueChanged.AddListener([self](float value) {
            if (UISetPanel* panel = self.get()) panel->OnTextDisableChanged(value);
        });
}

void UISetPanel::Update() {
    CloseOnBackKeys();
    TypePreview();
    WritePending();
}

void UISetPanel::WritePending() {
    if (_isChange) {
        _isChange = false;
        SaveManager::Instance()->SaveSettings();
    }
    if (_isPreferenceChange) {
        _isPreferenceChange = false;
        SaveManager::Instance()->SavePreferences();
    }
}

void UISetPanel::TypePreview() {
    stage::Text* preview = Text_Preview.get();
    const stage::SceneObject* content = Content.get();
    if (!preview) return;
    if (!content || !content->ActiveInHierarchy()) {
        _previewClock = -1;
        return;
    }
    if (_previewClock < 0) {
        _previewClock = 0;
        _previewShown = size_t(-1);
    } else {
        _previewClock += GetScene().GetTime().UnscaledDeltaTime();
    }

    // The delay the slider shows now, so that dragging it changes the pace at once.
    const stage::Slider* appear = Slider_TextAppear.get();
    const float delay = appear ? appear->Value() : float(Record().CharSpeed) / 1000.0f;
    const size_t length = CharacterCount(PreviewLine);
    const float typing = delay > 0 ? delay * float(length) : 0;
    if (_previewClock >= typing + PreviewHold) _previewClock = 0;
    const size_t units = delay > 0 ? std::min(length, size_t(_previewClock / delay) + 1) : length;
    if (units == _previewShown) return;
    _previewShown = units;
    preview->SetText(PreviewLine.substr(0, PreviewPrefixBytes(PreviewLine, units)));
}

void UISetPanel::CloseOnBackKeys() {
    stage::SceneObject* content = Content.get();
    if (!content || !content->ActiveSelf()) return;
    const stage::Input& input = stage::Input::Of(GetScene());
    for (const char* name : kCloseKeys)
        if (input.KeyDown(name)) {
            content->SetActive(false);
            return;
        }
}

void UISetPanel::OnDisable() {
    // A change made in the panel's last frame (the game quits, the panel is hidden) is written
    // now rather than lost; a save owner already gone is not made again for it.
    if (!IsChangePending() || !SaveManager::HasInstance()) return;
    WritePending();
}

void UISetPanel::OnSkipChanged(bool isOn) {
    Record().IsSkip = isOn;
    _isChange = true;
}

void UISetPanel::OnBgmChanged(float value) {
    Show(Bgm_Value, FormatDefault(value));
    Record().BgmVolume = int32_t(value);
    if (AudioManager* audio = RequireInstance<AudioManager>("UISetPanel"))
        audio->SetBgmVolume(value / 100.0f);
    _isChange = true;
}

void UISetPanel::OnTextAppearChanged(float value) {
    Show(Text_TextAppear, FormatSeconds2(value));
    // In 32-bit floats and truncated: 0.502 s stores 501 ms (the product is 501.99997).
    const float milliseconds = value * 1000.0f;
    Record().CharSpeed = int32_t(milliseconds);
    _isChange = true;
}

void UISetPanel::OnTextDisableChanged(float value) {
    Show(Text_TextDisable, FormatSeconds1(value));
    const float milliseconds = value * 1000.0f;
    Record().ForceTextWait = int32_t(milliseconds);
    _isChange = true;
}

void UISetPanel::OnSoundChanged(float value) {
    Show(Sound_Value, FormatDefault(value));
    Prefs().SoundVolume = int32_t(value);
    if (AudioManager* audio = RequireInstance<AudioManager>("UISetPanel"))
        audio->SetSoundVolume(value / 100.0f);
    _isPreferenceChange = true;
}

void UISetPanel::OnTapFinishChanged(bool isOn) {
    Prefs().IsTapFinishLine = isOn;
    _isPreferenceChange = true;
}
