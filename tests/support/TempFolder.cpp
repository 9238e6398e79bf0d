/*
 * Gives tests a folder that is deleted with its object, and a resource root that is put back when
 * its scope ends. TempResourceRoot joins the two: the base makes the folder before `_root` points
 * at it, and on destruction the old root returns before the folder is removed.
 */
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <string>

#include "engine/data/ResourcePath.h"

namespace testsupport {

TempFolder::TempFolder(std::string_view label) {
    // mkdtemp makes the name unique among the test processes that ctest runs side by side.
    std::string pattern =
        (std::filesystem::path(testing::TempDir()) / (std::string(label) + "-XXXXXX")).string();
    // mkdtemp fills in the X's in place, so `pattern` is the real path afterwards; on failure
    // `_path` stays empty and the destructor has nothing to remove.
    if (!mkdtemp(pattern.data())) {
        ADD_FAILURE() << "cannot make a temporary folder like " << pattern;
        return;
    }
    _path = pattern;
}

TempFolder::~TempFolder() {
    if (_path.empty()) return;
    std::error_code error;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(_path, error);
}

std::filesystem::path TempFolder::Write(const std::filesystem::path& relative,
                                        std::string_view text) const {
    std::filesystem::path file = _path / relative;
    std::error_code error;
    // The error is not read: without its folder the file does not open, and the stream check below
    // reports that.
    std::filesystem::create_directories(file.parent_path(), error);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(text.data(), std::streamsize(text.size()));
    if (!out) ADD_FAILURE() << "cannot write " << file;
    return file;
}

ScopedResourceRoot::ScopedResourceRoot(const std::filesystem::path& root)
    : _previous(stage::ResourcePath::Root()) {
    stage::ResourcePath::SetRoot(root);
}

ScopedResourceRoot::~ScopedResourceRoot() {
    stage::ResourcePath::SetRoot(_previous);
}

TempResourceRoot::TempResourceRoot(std::string_view label) : TempFolder(label), _root(Path()) {}

}  // namespace testsupport
