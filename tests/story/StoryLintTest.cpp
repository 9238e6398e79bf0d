#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/data/Lint.h"
#include "story/StoryLint.h"
#include "tests/support/TempFolder.h"

namespace {

class StoryLintTest : public testing::Test {
protected:
    void SetUp() override { Novels::RegisterStoryLintChecks(); }

    std::vector<std::string> Lint(const std::string& root) {
        testsupport::ScopedResourceRoot linted(root);
        std::vector<std::string> out;
        for (const stage::DataError& error : stage::Lint::Run())
            out.push_back(error.Text());
        return out;
    }
};

TEST_F(StoryLintTest, ACleanStoryHasNoErrors) {
    // Registering twice adds nothing twice.
    Novels::RegisterStoryLintChecks();
    EXPECT_THAT(Lint("tests/story/fixtures/story"), testing::IsEmpty());
}

TEST_F(StoryLintTest, ReportsSectionsKeysAndPlacementsThatNameNothing) {
    const std::string at = "tests/story/fixtures/lint/";
    EXPECT_THAT(
        Lint("tests/story/fixtures/lint"),
        testing::UnorderedElementsAre(
            at + "Story/Broken.json at /EventNodes: expected an array, found a number (3)",
            at + "Config/GlobalConfig.json at /CharaMap/Ghost~1Right/CharaKey: no character "
                 "\"Ghost\" in GlobalConfig.NovelsCharas",
            at + "Config/NovelsConfig.json at /Chapters/0/SectionNodes/1: no config "
                 "\"Story/Missing\" (looked for Story/Missing.json)",
            at + "Story/Good.json at /EventNodes/0/Contents/2/ShowStr: no portrait placement "
                 "\"Nobody\" in GlobalConfig.CharaMap",
            at + "Story/Good.json at /EventNodes/0/Contents/4/Str: no story command \"Dance\" in "
                 "GlobalConfig.EventMap",
            at + "Story/Good.json at /EventNodes/0/Contents/5/Str: an event content names no "
                 "story command",
            at + "Config/NovelsConfig.json at /Chapters/1/SectionNodes/0: \"Story/Clip\" is of "
                 "class AudioClipData, not a NovelsSectionData",
            at + "Config/NovelsConfig.json at /Chapters/1/SectionNodes/1: \"Story/Broken\" does "
                 "not load; its own errors are reported with its file",
            at + "Config/NovelsConfig.json at /Chapters/1/SectionNodes/2: an empty section path: "
                 "the section is skipped",
            at + "Story/Good.json at /EventNodes/0: the title section holds no WaitStartGame "
                 "before its first content: the story would not wait for Start"));
}

// The title section waits for Start and fades the title out before any content; the last section
// of the story goes back to the title (directly, or by an event as its node's last content).
TEST_F(StoryLintTest, TheTitleSectionLeadsIntoTheStoryAndTheLastSectionBackToTheTitle) {
    const std::string late = "tests/story/fixtures/title/late/";
    EXPECT_THAT(
        Lint("tests/story/fixtures/title/late"),
        testing::UnorderedElementsAre(
            late + "Story/Title.json at /EventNodes/1: the title section holds no WaitStartGame "
                   "before its first content: the story would not wait for Start",
            late + "Story/End.json at /EventNodes/1: the story's last section does not end with "
                   "BackToTitle or EnterTitlePanel: the player would be left on a still screen",
            late + "Story/End.json at /EventNodes/1/SetData/OverCheck/1: an empty check: it is "
                   "passed as if it held"));
    const std::string noLeave = "tests/story/fixtures/title/noleave/";
    EXPECT_THAT(
        Lint("tests/story/fixtures/title/noleave"),
        testing::ElementsAre(noLeave + "Story/Title.json at /EventNodes/2: the title section holds "
                                       "no LeaveTitle after its WaitStartGame and before its first "
                                       "content: the title would never fade out"));
}

// The game's own story: the two configurations and every section file. (Other content is linted
// with the modules that read it.)
TEST_F(StoryLintTest, TheGamesStoryLintsClean) {
    std::vector<std::string> story;
    for (const std::string& error : Lint("content"))
        if (error.starts_with("content/Config/GlobalConfig.json") ||
            error.starts_with("content/Config/NovelsConfig.json") ||
            error.starts_with("content/Story/"))
            story.push_back(error);
    EXPECT_THAT(story, testing::IsEmpty());
}

TEST_F(StoryLintTest, TheConfigurationsTheGameStartsFromMustBeThere) {
    EXPECT_THAT(Lint("tests/game/fixtures/empty"),
                testing::ElementsAre(
                    "tests/game/fixtures/empty/Config/GlobalConfig.json: missing: the game starts "
                    "from a GlobalConfig here",
                    "tests/game/fixtures/empty/Config/NovelsConfig.json: missing: the game starts "
                    "from a NovelsConfig here"));
}

}  // namespace
