/*
 * Holds one shared copy of the tuning, loaded on first use; a failed reload leaves the copy
 * already held in place.
 */
#include "minigame/MiniGameData.h"

#include "engine/data/Config.h"

STAGE_REGISTER(MiniGameData);

MiniGameData* MiniGameData::Instance() {
    if (!_instance) Reload();
    return _instance.get();
}

void MiniGameData::Reload() {
    if (auto copy = stage::ConfigAssets::Instantiate<MiniGameData>(Path)) _instance = copy;
}

void MiniGameData::SetInstance(std::shared_ptr<MiniGameData> data) {
    _instance = std::move(data);
}
