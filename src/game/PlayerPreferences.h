#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The player's settings that the save record does not hold: the sound-effect volume and whether
// a tap while a line types shows the whole line. Stored under a key of their own
// (SaveManager::PreferencesKey) as a flat JSON object, so that the "Save" record keeps exactly
// its six keys and old saves read as they always did.
struct PlayerPreferences {
    // Sound effects, 0 to 100, through the mixer's "SoundVolume".
    int32_t SoundVolume = 100;
    // Off: a tap while a line types is kept for the line's confirmation, as the story has always
    // played. On: it shows the whole line at once, and a second tap confirms it.
    bool IsTapFinishLine = false;

    // Written over `stored` (the object stored before, if any), so that keys a later version
    // keeps beside these survive.
    std::string ToJson(std::string_view stored = {}) const;
    // Each key present with a valid value sets its field; a missing key leaves it as it is, a
    // value of the wrong kind or out of range too, with a line in `problems`. False when the text
    // is not a JSON object at all.
    bool Read(std::string_view text, std::vector<std::string>& problems);

    bool operator==(const PlayerPreferences&) const = default;
};
