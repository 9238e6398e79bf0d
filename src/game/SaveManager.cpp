#include "game/SaveManager.h"

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/store/StorePath.h"
#include "game/GlobalConfig.h"
#include "game/Transcript.h"

namespace {

// A system of the scene that was current when the save owner was made: it closes that owner's
// store (waiting for its writer) when the scene ends, that is when the game quits. Systems go
// after every object, so the behaviours' last writes are in; the process is still whole, so
// whatever cannot be written is reported.
class SaveStoreCloser : public stage::System {
public:
    void Watch(std::weak_ptr<stage::BackgroundStore> store) { _store = std::move(store); }
    ~SaveStoreCloser() override {
        if (std::shared_ptr<stage::BackgroundStore> store = _store.lock()) store->Close();
    }
    void OnPhase(stage::FramePhase) override {}

private:
    std::weak_ptr<stage::BackgroundStore> _store;
};

}  // namespace

void SaveManager::Initialize() {
    _store = stage::BackgroundStore::Open(
        stage::StorePath(),
        stage::BackgroundStoreDef{.Unreadable = stage::UnreadableFile::SetAside});
    CloseWithScene();
    if (stage::StoreHealth health = _store->Health(); health.Lasting)
        stage::Log::Warning(
            stage::Str("The game plays on, but this session's progress cannot be "
                       "saved (save database: ",
                       stage::StoreProblemName(health.Problem), ")"));

    ReadStoredPreferences();
    // An unreadable stored record counts as none.
    if (ReadStored()) {
        _storedPosition = {Cfg->ChapterIndex, Cfg->SectionIndex};
        return;
    }
    Cfg = std::make_shared<SaveConfig>(FreshRecord(GlobalConfig::Instance()));
    ReadStoredSettings(*Cfg);
}

void SaveManager::Uninitialize() {
    _store->Close();
}

void SaveManager::CloseWithScene() {
    stage::Scene* scene = stage::Scene::Current();
    if (!scene) return;
    SaveStoreCloser* closer = scene->GetSystem<SaveStoreCloser>();
    if (!closer) closer = &scene->AddSystem<SaveStoreCloser>();
    closer->Watch(_store);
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
        // Kept, not deleted: the player's progress may still be recovered from it by hand. One
        // write, so that the record is never in neither place.
        std::vector<stage::StoreChange> move;
        move.push_back({std::string(UnreadableKey), *text});
        move.push_back({std::string(SaveKey), std::nullopt});
        _store->Apply(std::move(move));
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

void SaveManager::ReadStoredSettings(SaveConfig& record) {
    std::optional<std::string> text = _store->Get(SettingsKey);
    if (!text) return;
    std::vector<std::string> problems;
    if (!record.ReadSettings(*text, problems)) {
        stage::Log::Warning(stage::Str("The entry \"", SettingsKey,
                                       "\" is not a settings record; the defaults are used"));
        return;
    }
    for (const std::string& problem : problems)
        stage::Log::Warning(stage::Str("Stored settings: ", problem));
}

void SaveManager::ReadStoredPreferences() {
    std::optional<std::string> text = _store->Get(PreferencesKey);
    if (!text) return;
    std::vector<std::string> problems;
    if (!Prefs.Read(*text, problems)) {
        stage::Log::Warning(stage::Str("The entry \"", PreferencesKey,
                                       "\" is not a preferences record; the defaults are used"));
        return;
    }
    for (const std::string& problem : problems)
        stage::Log::Warning(stage::Str("Stored preferences: ", problem));
}

stage::StoreStatus SaveManager::SavePreferences() {
    _store->Set(PreferencesKey, Prefs.ToJson(_store->Get(PreferencesKey).value_or("")));
    return Accepted();
}

stage::StoreStatus SaveManager::Accepted() {
    stage::StoreHealth health = _store->Health();
    if (!health.Lasting) return {};
    return {
        stage::Str("the save database cannot be written (", stage::StoreProblemName(health.Problem),
                   "); this session's progress is kept in memory only"),
        health.Problem};
}

stage::StoreStatus SaveManager::Save() {
    _store->Set(SaveKey, Cfg->ToJson());
    _storedPosition = {Cfg->ChapterIndex, Cfg->SectionIndex};
    Transcript::Save(*Cfg);
    return Accepted();
}

stage::StoreStatus SaveManager::SaveSettings() {
    SaveConfig written = *Cfg;
    if (_storedPosition) {
        written.ChapterIndex = _storedPosition->first;
        written.SectionIndex = _storedPosition->second;
    }
    // One transaction: the record and the settings never disagree in the file.
    std::vector<stage::StoreChange> changes;
    changes.push_back({std::string(SaveKey), written.ToJson()});
    changes.push_back(
        {std::string(SettingsKey), written.SettingsToJson(_store->Get(SettingsKey).value_or(""))});
    _store->Apply(std::move(changes));
    _storedPosition = {written.ChapterIndex, written.SectionIndex};
    Transcript::Save(written);
    return Accepted();
}

stage::StoreStatus SaveManager::DeleteSave() {
    // The settings are written beside the deletion, for a record saved before "Settings" was
    // kept: the next launch takes them from there.
    std::vector<stage::StoreChange> changes;
    changes.push_back({std::string(SaveKey), std::nullopt});
    changes.push_back(
        {std::string(SettingsKey), Cfg->SettingsToJson(_store->Get(SettingsKey).value_or(""))});
    _store->Apply(std::move(changes));
    _storedPosition.reset();
    return Accepted();
}

bool SaveManager::WaitForWrites() {
    return _store->Flush();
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
