#pragma once

#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace stage {

// The resource root and the mapping from a resource path ("Config/GlobalConfig", no extension)
// to a file under it. A resource path never leaves the root.
class ResourcePath {
public:
    static void SetRoot(std::filesystem::path root);
    static const std::filesystem::path& Root();

    // Why a resource path is refused (absolute, a ".." segment, a backslash, empty), or empty
    // when it is acceptable.
    static std::string Problem(std::string_view path);

    // The file for `path` with the first of `extensions` (".png", ".svg") that exists, or none.
    // A refused path logs an error naming it and finds nothing.
    static std::optional<std::filesystem::path> Find(
        std::string_view path, std::initializer_list<std::string_view> extensions);

    // The resource path of a file under the root ("content/Sound/Type.ogg" -> "Sound/Type").
    static std::optional<std::string> FromFile(const std::filesystem::path& file);
};

}  // namespace stage
