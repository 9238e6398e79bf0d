#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "engine/store/BackgroundStore.h"
#include "foundation/Singleton.h"
#include "game/PlayerPreferences.h"
#include "game/SaveConfig.h"

class GlobalConfig;

// Owns the save record in memory and its stored copy under "Save" in the key-value store.
// Everything that reads or changes a setting or the story position goes through
// SaveManager::Instance()->Cfg; writing to the store is explicit (Save, SaveSettings).
//
// The store is the database at stage::StorePath() (the --save option, else the user's data
// folder), opened when the singleton is created. Writes never hold up the frame: the store
// takes them at once and a writer thread commits them, retrying while another program holds
// the lock; the "save" transcript event is reported in the frame that asks for the write. A
// database file that is not a database is set aside and a fresh one started; a file that can
// only be read (a read-only folder, another program's lock) is read, so that Continue is
// offered, and Health() says why progress cannot be kept, for the player to see. Another
// program's database is refused untouched, and the session plays in memory.
//
// The player's settings are also kept under "Settings": going back to the title at the end of
// the story deletes "Save" but not them, and a fresh record takes them from there. The settings
// the record has no key for (PlayerPreferences) are kept under "Preferences" alone.
class SaveManager : public Singleton<SaveManager> {
    NOVELS_CLASS_ATTRIBUTES(SaveManager, AutoCreateSingletonAttribute{})

public:
    static constexpr std::string_view SaveKey = "Save";
    static constexpr std::string_view SettingsKey = "Settings";
    static constexpr std::string_view PreferencesKey = "Preferences";
    // Where a stored record that cannot be read is kept, so that it is never lost.
    static constexpr std::string_view UnreadableKey = "Save.unreadable";

    // Replaced as a whole by Initialize and Load: holders of the old object keep the old one.
    std::shared_ptr<SaveConfig> Cfg = std::make_shared<SaveConfig>();
    // Read from PreferencesKey when the singleton is made; neither Load nor DeleteSave touch it.
    PlayerPreferences Prefs;

    bool IsHasSave();
    // Reads the stored record into a new Cfg. Nothing changes when there is none; a stored text
    // that is not a record is moved to UnreadableKey and counts as none.
    void Load();
    // Writes Cfg under "Save" as it is (a checkpoint). The status is an error when the store
    // keeps its changes in memory only.
    stage::StoreStatus Save();
    // The settings panel's write: Cfg's settings under "Save" and under "Settings". The stored
    // record keeps its story position, the one this run last wrote or else the one stored when
    // the run began, so that a setting changed on the title (where the position in memory is
    // chapter 0, section 0) does not lose the player's progress. With no stored position (a
    // first run, or after the end of the story) Cfg is written as it is.
    stage::StoreStatus SaveSettings();
    // Removes the stored record (going back to the title at the end of the story) and forgets
    // its position; the settings stay, in Cfg and under "Settings".
    stage::StoreStatus DeleteSave();
    // Writes Prefs under PreferencesKey, and nothing else.
    stage::StoreStatus SavePreferences();

    // Waits until every write asked for so far is in the database file (the writer's
    // acknowledgement). False when it cannot be: the store keeps its changes in memory only.
    bool WaitForWrites();
    // Why progress cannot be kept now, if it cannot.
    stage::StoreHealth Health() { return _store->Health(); }

    stage::BackgroundStore& Store() { return *_store; }

    // A record for a first boot: chapter and section 0, volume 100, no skip, and the text
    // timings of `config` in milliseconds (its class defaults when there is no config).
    static SaveConfig FreshRecord(const GlobalConfig* config);

protected:
    void Initialize() override;
    // Waits for the writer and closes the store.
    void Uninitialize() override;

private:
    friend class Singleton<SaveManager>;
    SaveManager() = default;
    // Whether Cfg now holds the stored record.
    bool ReadStored();
    // The player's settings stored under "Settings" over a fresh record's.
    void ReadStoredSettings(SaveConfig& record);
    void ReadStoredPreferences();
    stage::StoreStatus Accepted();
    // Closes the store when the scene that was current at boot ends: the game's quit, after
    // every behaviour's last write and before the log and the process go.
    void CloseWithScene();

    std::shared_ptr<stage::BackgroundStore> _store;
    // The story position of the record under "Save", as this run knows it.
    std::optional<std::pair<int32_t, int32_t>> _storedPosition;
};
