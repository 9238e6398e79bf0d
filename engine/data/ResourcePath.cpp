#include "engine/data/ResourcePath.h"

#include "engine/core/Log.h"
#include "engine/data/Assets.h"

namespace stage {

namespace {
std::filesystem::path& RootStorage() {
    static std::filesystem::path root = "content";
    return root;
}
}  // namespace

void ResourcePath::SetRoot(std::filesystem::path root) {
    RootStorage() = std::move(root);
    // What was loaded came from the old root.
    Assets::ClearCache();
}

const std::filesystem::path& ResourcePath::Root() {
    return RootStorage();
}

std::string ResourcePath::Problem(std::string_view path) {
    if (path.empty()) return "the resource path is empty";
    if (path.front() == '/')
        return Str("'", path, "' is absolute; resource paths are relative to the resource root");
    if (path.find('\\') != std::string_view::npos)
        return Str("'", path, "' holds a backslash; separate folders with '/'");
    if (path.find('\0') != std::string_view::npos)
        return Str("the resource path holds a NUL character");
    size_t start = 0;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        std::string_view segment = path.substr(
            start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        if (segment == "..") return Str("'", path, "' leaves the resource root through '..'");
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return {};
}

std::optional<std::filesystem::path> ResourcePath::Find(
    std::string_view path, std::initializer_list<std::string_view> extensions) {
    if (std::string problem = Problem(path); !problem.empty()) {
        Log::Error(Str("Resource refused: ", problem));
        return std::nullopt;
    }
    std::error_code error;
    for (std::string_view extension : extensions) {
        std::filesystem::path file = Root() / (std::string(path) + std::string(extension));
        if (std::filesystem::is_regular_file(file, error)) return file;
    }
    return std::nullopt;
}

std::optional<std::string> ResourcePath::FromFile(const std::filesystem::path& file) {
    std::error_code error;
    auto relative = std::filesystem::relative(file, Root(), error);
    if (error || relative.empty() || *relative.begin() == "..") return std::nullopt;
    relative.replace_extension();
    return relative.generic_string();
}

}  // namespace stage
