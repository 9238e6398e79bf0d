#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/data/Record.h"

// The story position and the player's settings: one flat JSON object with exactly these six
// keys, stored under "Save". Timings are whole milliseconds and the volume a percentage; a bare
// record is all zero and false.
struct SaveConfig {
    int32_t ChapterIndex = 0;
    int32_t SectionIndex = 0;
    // 0 to 100.
    int32_t BgmVolume = 0;
    // Wait between two typed characters.
    int32_t CharSpeed = 0;
    // Automatic wait after a line.
    int32_t ForceTextWait = 0;
    bool IsSkip = false;

    STAGE_RECORD(SaveConfig) {
        STAGE_FIELD(ChapterIndex);
        STAGE_FIELD(SectionIndex);
        STAGE_FIELD(BgmVolume);
        STAGE_FIELD(CharSpeed);
        STAGE_FIELD(ForceTextWait);
        STAGE_FIELD(IsSkip);
    }

    std::string ToJson() const;

    // Reads a stored record. Each key present sets its field and a missing key leaves it 0 or
    // false. A value of the wrong kind or out of its range (a negative position or timing, a
    // volume outside 0..100) takes the field of `defaults` instead, with a line in `problems`.
    // None when the text is not a JSON object at all.
    static std::optional<SaveConfig> FromJson(std::string_view text, const SaveConfig& defaults,
                                              std::vector<std::string>& problems);

    bool operator==(const SaveConfig&) const = default;
};
