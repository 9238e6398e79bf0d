#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/data/Record.h"

// The story position and the player's settings: one flat JSON object with exactly these six
// keys, stored under "Save". Timings are whole milliseconds and the volume a percentage; a bare
// record is all zero and false. The settings alone (the four fields after the position) are also
// kept under "Settings", which outlives the deletion of "Save" at the end of the story.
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
        STAGE_ABOUT("the save record: the story position and the player's settings");
        STAGE_FIELD(ChapterIndex, "the chapter reached, 0 first");
        STAGE_FIELD(SectionIndex, "the section reached in that chapter, 0 first");
        STAGE_FIELD(BgmVolume, "music volume in percent, 0..100");
        STAGE_FIELD(CharSpeed, "milliseconds between typed characters");
        STAGE_FIELD(ForceTextWait, "milliseconds of automatic wait after a line");
        STAGE_FIELD(IsSkip, "lines go on without waiting for confirmation");
    }

    std::string ToJson() const;

    // Reads a stored record. Each key present sets its field and a missing key leaves it 0 or
    // false. A value of the wrong kind or out of its range (a negative position or timing, a
    // volume outside 0..100) takes the field of `defaults` instead, with a line in `problems`.
    // None when the text is not a JSON object at all.
    static std::optional<SaveConfig> FromJson(std::string_view text, const SaveConfig& defaults,
                                              std::vector<std::string>& problems);

    // The settings as stored under "Settings": a flat JSON object with the keys "BgmVolume",
    // "CharSpeed", "ForceTextWait" and "IsSkip", written over `stored` (the object stored
    // before, if any) so that keys a later version keeps beside them survive.
    std::string SettingsToJson(std::string_view stored = {}) const;
    // Sets the four settings fields from a stored "Settings" object. Each key present with a
    // valid value sets its field; a missing key leaves it as it is, and a value of the wrong
    // kind or out of range too, with a line in `problems`. False when the text is not a JSON
    // object at all.
    bool ReadSettings(std::string_view text, std::vector<std::string>& problems);

    bool operator==(const SaveConfig&) const = default;
};
