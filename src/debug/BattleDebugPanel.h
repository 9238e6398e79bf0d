#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "debug/DebugPanel.h"

// The game's debug panel ("Debug/TestDataView"): rows that jump the saved chapter and section
// (written to the store at once, so that Continue, or the next launch, starts there) and set the
// game's speed. Each row takes a whole number when its button is pressed; any other text changes
// nothing and the log says why.
class BattleDebugPanel : public DebugPanel {
    STAGE_BEHAVIOUR(BattleDebugPanel, DebugPanel)
public:
    static constexpr std::string_view TemplatePath = "Debug/TestDataView";
    // The labels of the three rows, in their order.
    static constexpr std::string_view ChapterLabel = "设置章节";
    static constexpr std::string_view SectionLabel = "设置段落";
    static constexpr std::string_view SpeedLabel = "加速";
    // The largest game speed the speed row takes: beyond it a frame is a jump of seconds.
    static constexpr int32_t MaxTimeScale = 100;

    // Instantiates the panel's template at the scene root; nothing when it does not load.
    static void CreateDebugPanel();
    // Destroys the current panel's object, if there is one.
    static void DestoryDebugPanel();
    // The current call stack as text, one frame a line.
    static std::string GetStack();

    // A whole number written in `text` (spaces around it allowed), or none.
    static std::optional<int32_t> ParseWholeNumber(std::string_view text);

    // What the rows do with their text, as a press does.
    void SetChapter(const std::string& text);
    void SetSection(const std::string& text);
    void SetSpeed(const std::string& text);

    STAGE_RECORD(BattleDebugPanel, DebugPanel) {
        STAGE_ABOUT(
            "the game's debug panel: rows that jump the saved chapter and section and set the "
            "game's speed");
    }

protected:
    void Init() override;
};
