/*
 * Holds one shared copy of the authored settings and hands it out on demand. The first request
 * loads it through Reload, and the key lists go through the same accessor, so asking for keys can
 * itself trigger the load.
 */
#include "game/GlobalConfig.h"

#include "engine/data/Config.h"

STAGE_REGISTER(GlobalConfig::NovelsCharaData::CharaSprite);
STAGE_REGISTER(GlobalConfig::NovelsCharaData);
STAGE_REGISTER(GlobalConfig);

GlobalConfig* GlobalConfig::Instance() {
    if (!_instance) Reload();
    return _instance.get();
}

void GlobalConfig::Reload() {
    // A failed load skips the assignment, so the earlier copy stays in use, or none if there was
    // none.
    if (auto copy = stage::ConfigAssets::Instantiate<GlobalConfig>(Path)) _instance = copy;
}

void GlobalConfig::SetInstance(std::shared_ptr<GlobalConfig> config) {
    _instance = std::move(config);
}

namespace {
template <typename Map>
std::vector<std::string> KeysOf(const Map& map) {
    std::vector<std::string> keys;
    keys.reserve(map.size());
    for (const auto& [key, value] : map)
        keys.push_back(key);
    return keys;
}
}  // namespace

std::vector<std::string> GlobalConfig::CharaKeys() {
    std::vector<std::string> keys;
    // Keys come in authored order with duplicates kept, while the two map lists below are sorted
    // and unique.
    if (GlobalConfig* config = Instance())
        for (const NovelsCharaData& chara : config->NovelsCharas)
            keys.push_back(chara.Key);
    return keys;
}

std::vector<std::string> GlobalConfig::CharaMapKeys() {
    GlobalConfig* config = Instance();
    return config ? KeysOf(config->CharaMap) : std::vector<std::string>{};
}

std::vector<std::string> GlobalConfig::EventMapKeys() {
    GlobalConfig* config = Instance();
    return config ? KeysOf(config->EventMap) : std::vector<std::string>{};
}
