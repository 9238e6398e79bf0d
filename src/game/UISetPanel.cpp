#include "game/UISetPanel.h"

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

    // S10: bound last, so that setting the values above wrote nothing.
    stage::Ref<UISetPanel> self(this);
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
    if (!_isChange) return;
    _isChange = false;
    SaveManager::Instance()->SaveSettings();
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
    if (!_isChange || !SaveManager::HasInstance()) return;
    _isChange = false;
    SaveManager::Instance()->SaveSettings();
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
