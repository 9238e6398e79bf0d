#pragma once

#include <memory>
#include <string_view>

#include "engine/store/KeyValueStore.h"
#include "foundation/Singleton.h"
#include "game/SaveConfig.h"

class GlobalConfig;

// Owns the save record in memory and its stored copy under "Save" in the key-value store.
// Everything that reads or changes a setting or the story position goes through
// SaveManager::Instance()->Cfg; writing to the store is explicit (Save).
//
// The store is the database at stage::StorePath() (the --save option, else the user's data
// folder), opened when the singleton is created. A database file that cannot be read is set
// aside and a fresh one started; when no file can be opened at all the game plays on with a
// store in memory, and says so.
class SaveManager : public Singleton<SaveManager> {
    NOVELS_CLASS_ATTRIBUTES(SaveManager, AutoCreateSingletonAttribute{})

public:
    static constexpr std::string_view SaveKey = "Save";
    // Where a stored record that cannot be read is kept, so that it is never lost.
    static constexpr std::string_view UnreadableKey = "Save.unreadable";

    // Replaced as a whole by Initialize and Load: holders of the old object keep the old one.
    std::shared_ptr<SaveConfig> Cfg = std::make_shared<SaveConfig>();

    bool IsHasSave();
    // Reads the stored record into a new Cfg. Nothing changes when there is none; a stored text
    // that is not a record is moved to UnreadableKey and counts as none.
    void Load();
    // Writes Cfg under "Save" as one committed transaction.
    stage::StoreStatus Save();
    // Removes the stored record (going back to the title); Cfg stays as it is.
    stage::StoreStatus DeleteSave();

    stage::KeyValueStore& Store() { return *_store; }

    // A record for a first boot: chapter and section 0, volume 100, no skip, and the text
    // timings of `config` in milliseconds (its class defaults when there is no config).
    static SaveConfig FreshRecord(const GlobalConfig* config);

protected:
    void Initialize() override;

private:
    friend class Singleton<SaveManager>;
    SaveManager() = default;
    // Whether Cfg now holds the stored record.
    bool ReadStored();

    std::unique_ptr<stage::KeyValueStore> _store;
};
