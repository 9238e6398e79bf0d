#include "engine/data/ResourcePath.h"

#include <vector>

#include "engine/core/Log.h"
#include "engine/data/Assets.h"

namespace stage {

namespace {
std::filesystem::path& RootStorage() {
    static std::filesystem::path root = "content";
    return root;
}

// Whether `inner` is `outer` or lies below it; both are canonical.
bool Within(const std::filesystem::path& inner, const std::filesystem::path& outer) {
    auto at = inner.begin();
    for (const std::filesystem::path& part : outer) {
        if (at == inner.end() || *at != part) return false;
        ++at;
    }
    return true;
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

std::optional<std::filesystem::path> ResourcePath::OutsideRoot(const std::filesystem::path& file) {
    // Resolved on every call: lookups are cached by their callers, and the root may be a link
    // itself or be replaced between runs of lint.
    std::error_code error;
    std::filesystem::path root = std::filesystem::canonical(Root(), error);
    if (error) return std::nullopt;  // no root: nothing under it exists to leave it
    std::filesystem::path real = std::filesystem::canonical(file, error);
    if (error) return std::nullopt;  // a dangling link finds nothing anyway
    if (Within(real, root)) return std::nullopt;
    return real;
}

ResourceLookup ResourcePath::Locate(std::string_view path,
                                    std::span<const std::string> extensions) {
    using Result = ResourceLookup::Result;
    if (std::string problem = Problem(path); !problem.empty())
        return {.Outcome = Result::Refused, .File = {}, .Problem = std::move(problem)};
    std::error_code error;
    for (const std::string& extension : extensions) {
        std::filesystem::path file = Root() / (std::string(path) + extension);
        if (!std::filesystem::is_regular_file(file, error)) continue;
        // The first file that exists decides, even when it is refused: falling through to
        // another extension would play something other than what the author linked.
        if (auto real = OutsideRoot(file))
            return {.Outcome = Result::LeavesRoot,
                    .File = file,
                    .Problem =
                        Str("'", path, "' leads outside the resource root: ", file.generic_string(),
                            " resolves to ", real->generic_string(), " through a link")};
        return {.Outcome = Result::Found, .File = file, .Problem = {}};
    }
    return {.Outcome = Result::Missing, .File = {}, .Problem = {}};
}

std::optional<std::filesystem::path> ResourcePath::Find(
    std::string_view path, std::initializer_list<std::string_view> extensions) {
    std::vector<std::string> list(extensions.begin(), extensions.end());
    ResourceLookup found = Locate(path, list);
    if (!found.Problem.empty()) Log::Error(Str("Resource refused: ", found.Problem));
    if (!found) return std::nullopt;
    return found.File;
}

std::optional<std::string> ResourcePath::FromFile(const std::filesystem::path& file) {
    std::error_code error;
    auto relative = std::filesystem::relative(file, Root(), error);
    if (error || relative.empty() || *relative.begin() == "..") return std::nullopt;
    relative.replace_extension();
    return relative.generic_string();
}

}  // namespace stage
