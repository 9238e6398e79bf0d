#include "game/SaveManager.h"

#include "engine/core/Log.h"
#include "engine/store/StorePath.h"
#include "game/GlobalConfig.h"
#include "game/Transcript.h"

void SaveManager::Initialize() {
    stage::StoreOpenResult opened =
        stage::KeyValueStore::Open(stage::StorePath(), stage::UnreadableFile::SetAside);
    _store = std::move(opened.Store);
    if (!_store) {
        stage::Log::Warning(stage::Str("The save database could not be opened (", opened.Error,
                                       "); this session's progress will not be kept"));
        _store = stage::KeyValueStore::OpenInMemory();
    }

    // An unreadable stored record counts as none.
    if (!ReadStored()) Cfg = std::make_shared<SaveConfig>(FreshRecord(GlobalConfig::Instance()));
}

bool SaveManager::IsHasSave() {
    return _store->Has(SaveKey);
}

void SaveManager::Load() {
    ReadStored();
}

bool SaveManager::ReadStored() {
    std::optional<std::string> text = _store->Get(SaveKey);
    if (!text) return false;

    std::vector<std::string> problems;
    SaveConfig defaults = FreshRecord(GlobalConfig::Instance());
    std::optional<SaveConfig> record = SaveConfig::FromJson(*text, defaults, problems);
    if (!record) {
        // Kept, not deleted: the player's progress may still be recovered from it by hand.
        if (!_store->Set(UnreadableKey, *text)) {
            stage::Log::Warning(stage::Str("The record under \"", SaveKey,
                                           "\" is not a save record and could not be kept under \"",
                                           UnreadableKey, "\"; it is left where it is"));
            return false;
        }
        _store->Delete(SaveKey);
        stage::Log::Warning(stage::Str("The record under \"", SaveKey,
                                       "\" is not a save record; it is kept under \"",
                                       UnreadableKey, "\" and the game goes on without a save"));
        return false;
    }
    for (const std::string& problem : problems)
        stage::Log::Warning(stage::Str("Save record: ", problem));
    Cfg = std::make_shared<SaveConfig>(*record);
    return true;
}

stage::StoreStatus SaveManager::Save() {
    stage::StoreStatus status = _store->Set(SaveKey, Cfg->ToJson());
    if (status) Transcript::Save(*Cfg);
    return status;
}

stage::StoreStatus SaveManager::DeleteSave() {
    return _store->Delete(SaveKey);
}

namespace {

// Seconds to whole milliseconds in 32-bit floats, truncated toward zero: 0.251 s gives 250 ms
// (the product is 250.99998). A time no record can hold takes the class default.
int32_t Milliseconds(float seconds, float fallback, std::string_view name) {
    float product = seconds * 1000.0f;
    if (product >= 0.0f && product < 2147483648.0f) return int32_t(product);
    stage::Log::Warning(stage::Str(GlobalConfig::Path, ": ", name, " ", seconds,
                                   " s is not a time a save record can hold; using ", fallback,
                                   " s"));
    return int32_t(fallback * 1000.0f);
}

}  // namespace

SaveConfig SaveManager::FreshRecord(const GlobalConfig* config) {
    const GlobalConfig classDefaults;
    if (!config) {
        stage::Log::Warning(stage::Str(GlobalConfig::Path,
                                       " did not load; a new save record takes the default "
                                       "timings"));
        config = &classDefaults;
    }
    SaveConfig record;
    record.ChapterIndex = 0;
    record.SectionIndex = 0;
    record.BgmVolume = 100;
    record.CharSpeed = Milliseconds(config->CharSpeed, classDefaults.CharSpeed, "CharSpeed");
    record.ForceTextWait =
        Milliseconds(config->ForceTextWait, classDefaults.ForceTextWait, "ForceTextWait");
    record.IsSkip = false;
    return record;
}
