#include "engine/store/StorePath.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace stage {

namespace {

std::filesystem::path& Chosen() {
    static std::filesystem::path chosen;
    return chosen;
}

std::filesystem::path HomeFolder() {
    if (const char* home = std::getenv("HOME"); home && home[0] == '/') return home;
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? size_t(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir && found->pw_dir[0] == '/')
        return found->pw_dir;
    return {};
}

}  // namespace

std::filesystem::path DefaultStorePath() {
    // The base directory specification says a relative XDG_DATA_HOME is invalid and ignored.
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && data[0] == '/')
        return std::filesystem::path(data) / "novels" / "save.db";
    std::filesystem::path home = HomeFolder();
    if (home.empty()) return "save.db";
    return home / ".local" / "share" / "novels" / "save.db";
}

std::filesystem::path StorePath() {
    return Chosen().empty() ? DefaultStorePath() : Chosen();
}

void SetStorePath(std::filesystem::path path) {
    Chosen() = std::move(path);
}

}  // namespace stage
