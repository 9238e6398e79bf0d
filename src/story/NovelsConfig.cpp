/*
 * Keeps one shared copy of the story configuration, loaded on first request and replaced only by a
 * successful load or by SetInstance.
 */
#include "story/NovelsConfig.h"

#include "engine/data/Config.h"

STAGE_REGISTER(NovelsConfig::NovelsChapterData);
STAGE_REGISTER(NovelsConfig);

NovelsConfig* NovelsConfig::Instance() {
    // The temporary shared_ptr ends here, but _instance still owns the copy.
    return Shared().get();
}

std::shared_ptr<NovelsConfig> NovelsConfig::Shared() {
    if (!_instance) Reload();
    return _instance;
}

void NovelsConfig::Reload() {
    if (auto copy = stage::ConfigAssets::Instantiate<NovelsConfig>(Path)) _instance = copy;
}

void NovelsConfig::SetInstance(std::shared_ptr<NovelsConfig> config) {
    _instance = std::move(config);
}
