/*
 * Makes the missing folders, fills a partial file named with the process id and renames it into
 * place, removing it on failure.
 */
#include "engine/data/CacheFile.h"

#include <unistd.h>

#include <fstream>

#include "engine/core/Log.h"

namespace stage {

void WriteCacheFile(const std::filesystem::path& file,
                    const std::function<void(std::ostream&)>& write) {
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    if (error) return;
    // Two starts writing at once each write their own.
    std::filesystem::path partial = file;
    partial += Str(".", getpid(), ".part");
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        write(out);
        // Closing flushes the buffer, so a write that fails only then, on a full disk for
        // instance, still shows in the test below.
        out.close();
        if (!out) {
            std::filesystem::remove(partial, error);
            return;
        }
    }
    std::filesystem::rename(partial, file, error);
    if (error) std::filesystem::remove(partial, error);
}

}  // namespace stage
