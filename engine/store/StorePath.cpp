/*
 * Decides which save database the program opens. An explicitly chosen path wins; without one, the
 * application's name is turned into a path in the user's data folder, worked out afresh at each
 * request, so a change of name or environment shows at the next call. The choice and the name are
 * process-wide state held without a lock, and one of them must be set before the path is asked
 * for.
 */
#include "engine/store/StorePath.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/Log.h"

namespace stage {

namespace {

// Built at first use, so another file's static initialiser can already set it.
std::filesystem::path& Chosen() {
    static std::filesystem::path chosen;
    return chosen;
}

std::string& Application() {
    static std::string application;
    return application;
}

std::filesystem::path HomeFolder() {
    if (const char* home = std::getenv("HOME"); home && home[0] == '/') return home;
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when the system states no limit. The entry's strings live in this buffer,
    // so the return must copy the folder out before it goes.
    std::vector<char> buffer(size > 0 ? size_t(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir && found->pw_dir[0] == '/')
        return found->pw_dir;
    return {};
}

void CheckApplicationName(std::string_view caller, std::string_view application) {
    // The name becomes one path component: ".." would lead out of the data folder, and a name
    // starting with a slash would replace it altogether.
    STAGE_ASSERT(!application.empty() && application.find('/') == std::string_view::npos &&
                     application != "." && application != "..",
                 caller, ": the application's name \"", application,
                 "\" cannot name a folder of the user's data folder");
}

}  // namespace

std::filesystem::path DefaultStorePath(std::string_view application) {
    CheckApplicationName("DefaultStorePath", application);
    // The base directory specification says a relative XDG_DATA_HOME is invalid and ignored.
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && data[0] == '/')
        return std::filesystem::path(data) / application / "save.db";
    std::filesystem::path home = HomeFolder();
    if (home.empty()) return "save.db";
    return home / ".local" / "share" / application / "save.db";
}

void SetStoreApplication(std::string_view application) {
    if (!application.empty()) CheckApplicationName("SetStoreApplication", application);
    Application() = application;
}

std::filesystem::path StorePath() {
    if (!Chosen().empty()) return Chosen();
    STAGE_ASSERT(!Application().empty(),
                 "StorePath: no store was chosen (SetStorePath) and no application named "
                 "(SetStoreApplication), so there is no telling whose saves to open");
    return DefaultStorePath(Application());
}

void SetStorePath(std::filesystem::path path) {
    Chosen() = std::move(path);
}

}  // namespace stage
