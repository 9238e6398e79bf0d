#pragma once

#include <filesystem>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace stage {

// Where a resource path led: the file found, or why none was taken.
struct ResourceLookup {
    enum class Result {
        Found,
        Missing,     // no file with any of the extensions
        Refused,     // the path itself is not acceptable (absolute, "..", ...)
        LeavesRoot,  // a file exists but is reached through a link that leads outside the root
    };
    Result Outcome = Result::Missing;
    std::filesystem::path File;  // Found and LeavesRoot: the file under the root
    std::string Problem;         // Refused and LeavesRoot: what is wrong, naming the path

    explicit operator bool() const { return Outcome == Result::Found; }
};

// The resource root and the mapping from a resource path ("Config/GlobalConfig", no extension)
// to a file under it. A resource path never leaves the root: neither by its spelling ("..") nor
// through a symbolic link inside the root that points outside it. Links that stay inside the
// root are followed.
class ResourcePath {
public:
    static void SetRoot(std::filesystem::path root);
    static const std::filesystem::path& Root();

    // Why a resource path is refused (absolute, a ".." segment, a backslash, empty), or empty
    // when it is acceptable.
    static std::string Problem(std::string_view path);

    // The file for `path` with the first of `extensions` (".png", ".svg") that exists. Nothing is
    // logged: the caller words what it could not find.
    static ResourceLookup Locate(std::string_view path, std::span<const std::string> extensions);

    // The file for `path` with the first of `extensions` (".png", ".svg") that exists, or none.
    // A refused path, or one that leads outside the root, logs an error naming it and finds
    // nothing.
    static std::optional<std::filesystem::path> Find(
        std::string_view path, std::initializer_list<std::string_view> extensions);

    // Where `file`, which exists under the root, really is when that is outside the root (it is
    // reached through a symbolic link), or none when it stays inside.
    static std::optional<std::filesystem::path> OutsideRoot(const std::filesystem::path& file);

    // The resource path of a file under the root ("content/Sound/Type.ogg" -> "Sound/Type").
    static std::optional<std::string> FromFile(const std::filesystem::path& file);
};

}  // namespace stage
