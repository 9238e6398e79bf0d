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
};

constexpr int64_t kIntMax = std::numeric_limits<int32_t>::max();
const IntField kIntFields[] = {
    {"ChapterIndex", &SaveConfig::ChapterIndex, 0, kIntMax},
    {"SectionIndex", &SaveConfig::SectionIndex, 0, kIntMax},
    {"BgmVolume", &SaveConfig::BgmVolume, 0, 100},
    {"CharSpeed", &SaveConfig::CharSpeed, 0, kIntMax},
    {"ForceTextWait", &SaveConfig::ForceTextWait, 0, kIntMax},
};

}  // namespace

std::optional<SaveConfig> SaveConfig::FromJson(std::string_view text, const SaveConfig& defaults,
                                               std::vector<std::string>& problems) {
    // The data layer's parser bounds the nesting depth: a damaged record cannot exhaust the
    // stack.
    std::vector<stage::DataError> syntax;
    std::optional<stage::Json> parsed = stage::ParseJson(text, "the save record", syntax);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    const stage::Json& json = *parsed;

    SaveConfig record;
    for (const IntField& field : kIntFields) {
        auto found = json.find(field.Name);
        if (found == json.end()) continue;
        const stage::Json& value = *found;
        bool whole = value.is_number_integer();
        int64_t number = 0;
        if (value.is_number_unsigned())
            number = value.get<uint64_t>() > uint64_t(kIntMax) ? kIntMax + 1 : value.get<int64_t>();
        else if (whole)
            number = value.get<int64_t>();
        if (whole && number >= field.Minimum && number <= field.Maximum) {
            record.*field.Member = int32_t(number);
            continue;
        }
        record.*field.Member = defaults.*field.Member;
        problems.push_back(stage::Str(field.Name, " is ", value.dump(), ", not a whole number in ",
                                      field.Minimum, "..", field.Maximum, "; reset to ",
                                      defaults.*field.Member));
    }
    if (auto found = json.find("IsSkip"); found != json.end()) {
        if (found->is_boolean()) {
            record.IsSkip = found->get<bool>();
        } else {
            record.IsSkip = defaults.IsSkip;
            problems.push_back(stage::Str("IsSkip is ", found->dump(),
                                          ", not true or false; reset to ",
                                          defaults.IsSkip ? "true" : "false"));
        }
    }
    return record;
}
