/*
 * Checks what becomes of resource paths when the tree below the root holds symbolic links, using
 * real files in a temporary folder. The fixture writes plain files, lays links over them, and
 * serves everything through a root that is itself a link. One test compares the detailed lookup
 * outcome with what the asset lookup finds for the same path; the other reads the captured log.
 * Each file holds only "{}", because the tests ask where a path leads, not what the file says.
 */
#include "engine/data/ResourcePath.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/data/Assets.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using stage::ResourceLookup;
using stage::ResourcePath;
using ::testing::HasSubstr;

// A resource root beside a folder outside it, joined by symbolic links both ways.
class ResourcePathLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(_base / "content/Config");
        fs::create_directories(_base / "content/Art/Deep");
        fs::create_directories(_base / "outside");
        Write("content/Config/Real.json");
        Write("content/Art/Deep/Badge.svg");
        Write("outside/Secret.json");
        fs::create_symlink("Real.json", _base / "content/Config/Alias.json");
        // A relative target is read from the folder holding the link: from content/Config,
        // "../../" climbs to the base folder.
        fs::create_symlink("../../outside/Secret.json", _base / "content/Config/Secret.json");
        fs::create_symlink(_base / "outside/Secret.json", _base / "content/Config/Absolute.json");
        fs::create_symlink("Nowhere.json", _base / "content/Config/Dangling.json");
        fs::create_symlink("Art/Deep", _base / "content/Shortcut");
        fs::create_symlink("../outside", _base / "content/Away");
        // The root itself may be a link: what lies in its target is inside.
        fs::create_symlink("content", _base / "root");
    }
    void Write(const char* name) { _base.Write(name, "{}"); }

    // Must stay above _root, whose path is built from it: members are constructed in declaration
    // order.
    testsupport::TempFolder _base{"stage-links"};
    // Constructed before SetUp runs, so the link it names does not exist yet; lookups have to wait
    // until SetUp has made it.
    testsupport::ScopedResourceRoot _root{_base / "root"};
};

TEST_F(ResourcePathLinkTest, LinksThatLeaveTheRootAreRefusedAndOthersFollowed) {
    using Result = ResourceLookup::Result;
    const struct {
        const char* Path;
        const char* Extension;
        Result Outcome;
    } cases[] = {
        {"Config/Real", ".json", Result::Found},
        {"Config/Alias", ".json", Result::Found},
        {"Shortcut/Badge", ".svg", Result::Found},
        {"Config/Secret", ".json", Result::LeavesRoot},
        {"Config/Absolute", ".json", Result::LeavesRoot},
        {"Away/Secret", ".json", Result::LeavesRoot},
        {"Config/Dangling", ".json", Result::Missing},
        {"../outside/Secret", ".json", Result::Refused},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Path);
        std::vector<std::string> extensions{c.Extension};
        ResourceLookup found = ResourcePath::Locate(c.Path, extensions);
        EXPECT_EQ(found.Outcome, c.Outcome);
        // std::string makes this a comparison of text; two const char* would be compared by
        // address.
        EXPECT_EQ(
            stage::Assets::Find(c.Extension == std::string(".svg") ? "sprite" : "config", c.Path)
                .has_value(),
            c.Outcome == Result::Found);
        if (c.Outcome == Result::LeavesRoot) {
            EXPECT_THAT(found.Problem,
                        HasSubstr(std::string("'") + c.Path + "' leads outside the resource root"));
            // All three LeavesRoot cases end at this one file. The path is canonical because the
            // message names the resolved target, not the link.
            EXPECT_THAT(found.Problem,
                        HasSubstr(fs::canonical(_base / "outside/Secret.json").string()));
        }
    }
}

// The game's lookups log the refusal, naming the path, and find nothing.
TEST_F(ResourcePathLinkTest, ALookupThroughALinkOutsideLogsAnErrorNamingThePath) {
    testsupport::LogCapture log;
    EXPECT_FALSE(ResourcePath::Find("Away/Secret", {".json"}));
    EXPECT_TRUE(ResourcePath::Find("Shortcut/Badge", {".svg"}));
    const std::vector<std::string> errors = log.Errors();
    // Exactly one entry also shows that the followed link in the second lookup logged no error.
    ASSERT_EQ(errors.size(), 1u) << testing::PrintToString(errors);
    EXPECT_THAT(errors[0], HasSubstr("Resource refused: 'Away/Secret' leads outside the resource "
                                     "root"));
}

}  // namespace
