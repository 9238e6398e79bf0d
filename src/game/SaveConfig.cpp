/*
 * Converts the save record, or its settings alone, to JSON text and back. One table of integer
 * fields, with their ranges, drives both reading paths and the writing of the settings; IsSkip is
 * a boolean and is handled beside it. FromJson fills a new record and falls back on the caller's
 * defaults, while ReadSettings updates the record in place and falls back on its own earlier
 * values.
 */
#include "game/SaveConfig.h"

#include <limits>

#include "engine/core/Log.h"
#include "engine/data/Json.h"

STAGE_REGISTER(SaveConfig);

std::string SaveConfig::ToJson() const {
    return stage::WriteJson(*this).dump();
}

namespace {

struct IntField {
    const char* Name;
    int32_t SaveConfig::*Member;
    int64_t Minimum;
    int64_t Maximum;
    // One of the player's settings, also kept under "Settings".
    bool Setting;
};

constexpr int64_t kIntMax = std::numeric_limits<int32_t>::max();
// An integer field without a row here would still be written by ToJson if it is in the record
// description, but never read back.
const IntField kIntFields[] = {
    {"ChapterIndex", &SaveConfig::ChapterIndex, 0, kIntMax, false},
    {"SectionIndex", &SaveConfig::SectionIndex, 0, kIntMax, false},
    {"BgmVolume", &SaveConfig::BgmVolume, 0, 100, true},
    {"CharSpeed", &SaveConfig::CharSpeed, 0, kIntMax, true},
    {"ForceTextWait", &SaveConfig::ForceTextWait, 0, kIntMax, true},
};

enum class Fields { All, Settings };

// Reads the fields present in `json` into `record`; a value of the wrong kind or out of range
// takes the field of `fallback` instead, with a line in `problems`.
void ReadFields(const stage::Json& json, Fields which, const SaveConfig& fallback,
                SaveConfig& record, std::vector<std::string>& problems) {
    for (const IntField& field : kIntFields) {
        if (which == Fields::Settings && !field.Setting) continue;
        auto found = json.find(field.Name);
        // A missing key is not an error and does not take the fallback: with defaults of volume
        // 100, {"BgmVolume": 150} gives volume 100 and one problem line, while CharSpeed stays 0
        // in a new record.
        if (found == json.end()) continue;
        const stage::Json& value = *found;
        bool whole = value.is_number_integer();
        int64_t number = 0;
        // An unsigned value above kIntMax becomes kIntMax + 1, which is over every Maximum in the
        // table, so a number too large for int64_t cannot wrap round into the valid range.
        if (value.is_number_unsigned())
            number = value.get<uint64_t>() > uint64_t(kIntMax) ? kIntMax + 1 : value.get<int64_t>();
        else if (whole)
            number = value.get<int64_t>();
        if (whole && number >= field.Minimum && number <= field.Maximum) {
            // The narrowing loses nothing, as no row's range goes beyond int32_t.
            record.*field.Member = int32_t(number);
            continue;
        }
        record.*field.Member = fallback.*field.Member;
        problems.push_back(stage::Str(field.Name, " is ", value.dump(), ", not a whole number in ",
                                      field.Minimum, "..", field.Maximum, "; reset to ",
                                      fallback.*field.Member));
    }
    if (auto found = json.find("IsSkip"); found != json.end()) {
        if (found->is_boolean()) {
            record.IsSkip = found->get<bool>();
        } else {
            record.IsSkip = fallback.IsSkip;
            problems.push_back(stage::Str("IsSkip is ", found->dump(),
                                          ", not true or false; reset to ",
                                          fallback.IsSkip ? "true" : "false"));
        }
    }
}

// The data layer's parser bounds the nesting depth: a damaged record cannot exhaust the stack.
std::optional<stage::Json> ParseObject(std::string_view text, std::string_view what) {
    std::vector<stage::DataError> syntax;
    std::optional<stage::Json> parsed = stage::ParseJson(text, std::string(what), syntax);
    // Valid JSON of another kind, such as an array or a bare number, counts as unreadable too.
    if (!parsed || !parsed->is_object()) return std::nullopt;
    return parsed;
}

}  // namespace

std::optional<SaveConfig> SaveConfig::FromJson(std::string_view text, const SaveConfig& defaults,
                                               std::vector<std::string>& problems) {
    std::optional<stage::Json> json = ParseObject(text, "the save record");
    if (!json) return std::nullopt;
    SaveConfig record;
    ReadFields(*json, Fields::All, defaults, record, problems);
    return record;
}

std::string SaveConfig::SettingsToJson(std::string_view stored) const {
    stage::Json json = stage::Json::object();
    if (!stored.empty())
        if (std::optional<stage::Json> earlier = ParseObject(stored, "the stored settings"))
            json = std::move(*earlier);
    // Only the setting rows are written, so the story position stays out of this object.
    for (const IntField& field : kIntFields)
        if (field.Setting) json[field.Name] = this->*field.Member;
    json["IsSkip"] = IsSkip;
    return json.dump();
}

bool SaveConfig::ReadSettings(std::string_view text, std::vector<std::string>& problems) {
    std::optional<stage::Json> json = ParseObject(text, "the stored settings");
    if (!json) return false;
    // The copy serves as the fallback, so a refused value puts back what the field already held.
    const SaveConfig before = *this;
    ReadFields(*json, Fields::Settings, before, *this, problems);
    return true;
}
