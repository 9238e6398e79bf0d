/*
 * Builds three debug rows whose callbacks pass the typed text to a setter, which parses it, checks
 * its range and only then changes anything. Chapter and section go into the save configuration and
 * are saved at once, while speed changes only the scene's time scale. Refused text leaves the
 * current value in place and logs an error that quotes it; accepted text logs the new value.
 */
#include "debug/BattleDebugPanel.h"

#include <charconv>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "foundation/GameHelper.h"
#include "game/SaveManager.h"

STAGE_REGISTER(BattleDebugPanel);

namespace {

// The text as the log quotes it: short enough for one line.
std::string Quoted(std::string_view text) {
    constexpr size_t kShown = 40;
    std::string quoted;
    // Room for the longest result: 40 bytes of text, two quotes and three dots make 45.
    quoted.reserve(kShown + 5);
    quoted.push_back('"');
    quoted.append(text.substr(0, kShown));
    if (text.size() > kShown) quoted.append("...");
    quoted.push_back('"');
    return quoted;
}

// Reads a story index (0 or more) for the row `label`, or says why it cannot.
std::optional<int32_t> ReadIndex(std::string_view label, std::string_view what,
                                 const std::string& text, int32_t current) {
    // The parser accepts a minus sign, so the sign is checked separately below and "-3" gets its
    // own message instead of "not a whole number". `current` serves only the messages; storing the
    // result is left to the caller.
    std::optional<int32_t> value = BattleDebugPanel::ParseWholeNumber(text);
    if (!value) {
        stage::Log::Error(stage::Str(label, ": ", Quoted(text), " is not a whole number; the ",
                                     what, " stays ", current));
        return std::nullopt;
    }
    if (*value < 0) {
        stage::Log::Error(stage::Str(label, ": ", *value, " is not a ", what,
                                     " index (0 or more); the ", what, " stays ", current));
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::optional<int32_t> BattleDebugPanel::ParseWholeNumber(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t");
    // Empty or blank text ends here, so the search for the last character below is sure to find
    // one.
    if (first == std::string_view::npos) return std::nullopt;
    // For " 12 " the first kept character is at 1 and the last at 2, giving a length of 2 and the
    // text "12".
    text = text.substr(first, text.find_last_not_of(" \t") - first + 1);
    int32_t value = 0;
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value);
    // The number must fill the whole text: "12a" and "1.5" stop early and are refused, as is a
    // value too large for 32 bits. std::from_chars takes no leading plus, so "+5" is refused too.
    if (error != std::errc() || stop != end) return std::nullopt;
    return value;
}

void BattleDebugPanel::CreateDebugPanel() {
    // GameHelper reports nothing for a path that names no template: without it there is no panel.
    GameHelper::Alloc<stage::SceneObject>(TemplatePath);
}

void BattleDebugPanel::DestoryDebugPanel() {
    if (DebugPanel* panel = _instance.get()) GameHelper::Recycle(&panel->Object());
}

std::string BattleDebugPanel::GetStack() {
    return stage::Log::StackTrace(2);
}

void BattleDebugPanel::Init() {
    // The callbacks hold a Ref instead of `this` and look the panel up on each press, so a press
    // after the panel has gone does nothing.
    stage::Ref<BattleDebugPanel> self = this;
    CreatDataSetElement(ChapterLabel, "0", DebugDataSetElement::InputType::Button,
                        [self](const std::string& text) {
                            if (BattleDebugPanel* panel = self.get()) panel->SetChapter(text);
                        });
    CreatDataSetElement(SectionLabel, "0", DebugDataSetElement::InputType::Button,
                        [self](const std::string& text) {
                            if (BattleDebugPanel* panel = self.get()) panel->SetSection(text);
                        });
    CreatDataSetElement(SpeedLabel, "1", DebugDataSetElement::InputType::Button,
                        [self](const std::string& text) {
                            if (BattleDebugPanel* panel = self.get()) panel->SetSpeed(text);
                        });
}

void BattleDebugPanel::SetChapter(const std::string& text) {
    SaveManager& save = *SaveManager::Instance();
    std::optional<int32_t> chapter =
        ReadIndex(ChapterLabel, "chapter", text, save.Cfg->ChapterIndex);
    // Leaving before the assignment keeps both the configuration in memory and the stored save as
    // they were.
    if (!chapter) return;
    save.Cfg->ChapterIndex = *chapter;
    save.Save();
    stage::Log::Message(stage::Str(ChapterLabel, ": the saved chapter is now ", *chapter));
}

void BattleDebugPanel::SetSection(const std::string& text) {
    SaveManager& save = *SaveManager::Instance();
    std::optional<int32_t> section =
        ReadIndex(SectionLabel, "section", text, save.Cfg->SectionIndex);
    if (!section) return;
    save.Cfg->SectionIndex = *section;
    save.Save();
    stage::Log::Message(stage::Str(SectionLabel, ": the saved section is now ", *section));
}

void BattleDebugPanel::SetSpeed(const std::string& text) {
    stage::Time& time = GetScene().GetTime();
    std::optional<int32_t> scale = ParseWholeNumber(text);
    if (!scale) {
        stage::Log::Error(stage::Str(SpeedLabel, ": ", Quoted(text),
                                     " is not a whole number; the time scale stays ",
                                     time.TimeScale()));
        return;
    }
    // Both ends are allowed: 0 brings scaled time to a halt, and 100 is the fastest; 101 or -1 is
    // refused.
    if (*scale < 0 || *scale > MaxTimeScale) {
        stage::Log::Error(stage::Str(SpeedLabel, ": ", *scale, " is not a time scale from 0 to ",
                                     MaxTimeScale, "; the time scale stays ", time.TimeScale()));
        return;
    }
    time.SetTimeScale(float(*scale));
    stage::Log::Message(stage::Str(SpeedLabel, ": the time scale is now ", *scale));
}
