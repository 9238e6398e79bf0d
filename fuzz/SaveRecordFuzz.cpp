// Feeds arbitrary bytes to the reader of the stored save record, as a damaged or hand-edited save
// database would hand them over. Besides not crashing: every field of a record read is in its
// range (the game indexes chapters and sets volumes with them), a field is reset only with a
// problem that names it, and a record read and written again reads back the same, problem free.

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Log.h"
#include "game/SaveConfig.h"

namespace {

// Defaults other than zero and false, so that a field reset to its default is told apart from
// one that a missing key left at zero.
const SaveConfig kDefaults{.ChapterIndex = 3,
                           .SectionIndex = 4,
                           .BgmVolume = 70,
                           .CharSpeed = 25,
                           .ForceTextWait = 600,
                           .IsSkip = true};

bool InRange(const SaveConfig& record) {
    return record.ChapterIndex >= 0 && record.SectionIndex >= 0 && record.BgmVolume >= 0 &&
           record.BgmVolume <= 100 && record.CharSpeed >= 0 && record.ForceTextWait >= 0;
}

bool Mentions(const std::vector<std::string>& problems, std::string_view field) {
    for (const std::string& problem : problems)
        if (problem.starts_with(field)) return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    stage::Log::SetEcho(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> problems;
    std::optional<SaveConfig> record = SaveConfig::FromJson(text, kDefaults, problems);
    if (!record) {
        if (!problems.empty()) std::abort();  // an unreadable record is one answer, not two
        return 0;
    }
    if (!InRange(*record)) std::abort();
    if (problems.size() > 6) std::abort();
    for (const std::string& problem : problems)
        if (problem.empty()) std::abort();

    // A field that took its default was reset, and says so.
    struct Field {
        const char* Name;
        bool Defaulted;
    };
    const Field fields[] = {
        {"ChapterIndex", record->ChapterIndex == kDefaults.ChapterIndex},
        {"SectionIndex", record->SectionIndex == kDefaults.SectionIndex},
        {"BgmVolume", record->BgmVolume == kDefaults.BgmVolume},
        {"CharSpeed", record->CharSpeed == kDefaults.CharSpeed},
        {"ForceTextWait", record->ForceTextWait == kDefaults.ForceTextWait},
        {"IsSkip", record->IsSkip == kDefaults.IsSkip},
    };
    for (const Field& field : fields)
        if (Mentions(problems, field.Name) && !field.Defaulted) std::abort();

    // What the game writes back, it reads back unchanged.
    std::vector<std::string> again;
    std::optional<SaveConfig> reread = SaveConfig::FromJson(record->ToJson(), kDefaults, again);
    if (!reread || *reread != *record || !again.empty()) std::abort();
    return 0;
}
