#pragma once

#include <filesystem>
#include <functional>
#include <ostream>

namespace stage {

// Writes `file` whole or not at all: `write` fills a file beside it, which is then renamed over
// it, so that a reader (another start of the game) never sees half a file. For caches: a file
// that cannot be written is only a slower next start, so failure is silent and leaves nothing.
void WriteCacheFile(const std::filesystem::path& file,
                    const std::function<void(std::ostream&)>& write);

}  // namespace stage
