#pragma once

#include <filesystem>
#include <string_view>

namespace testsupport {

// A new, empty folder of the test's own under the test programs' temporary folder, removed with
// everything in it when the object goes. Its name starts with `label`, so that a folder left by
// a killed run says whose it was.
class TempFolder {
public:
    explicit TempFolder(std::string_view label = "novels-test");
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return _path; }
    std::filesystem::path operator/(const std::filesystem::path& relative) const {
        return _path / relative;
    }

    // Writes `text` to the file at `relative` below the folder, making the folders on the way,
    // and returns its path. A file that cannot be written fails the test.
    std::filesystem::path Write(const std::filesystem::path& relative, std::string_view text) const;

private:
    std::filesystem::path _path;
};

// The resource root while it lives, and the root before it afterwards. Each change of root
// empties the asset cache, so that no test sees the assets another root loaded.
class ScopedResourceRoot {
public:
    explicit ScopedResourceRoot(const std::filesystem::path& root);
    ~ScopedResourceRoot();
    ScopedResourceRoot(const ScopedResourceRoot&) = delete;
    ScopedResourceRoot& operator=(const ScopedResourceRoot&) = delete;

private:
    std::filesystem::path _previous;
};

// A temporary folder that is the resource root while it lives: what a test writes into it loads
// by resource path ("Audio/Mixer" is Write("Audio/Mixer.json", ...)).
class TempResourceRoot : public TempFolder {
public:
    explicit TempResourceRoot(std::string_view label = "novels-root");

private:
    ScopedResourceRoot _root;
};

}  // namespace testsupport
