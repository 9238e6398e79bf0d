#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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
                   "BackToTitle: the player would be left on a still screen",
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

// Mistakes an author makes in the real story, each in a copy of the game's content holding that
// one mistake: lint reports it in its file, at its place, and nothing else changes.
TEST_F(StoryLintTest, AMistakeInACopyOfTheGamesContentIsReportedWhereItIs) {
    namespace fs = std::filesystem;
    struct Case {
        const char* File;
        const char* From;  // the text of the real file, found once, replaced by To
        const char* To;
        std::vector<std::string> Reported;
    };
    const Case cases[] = {
        // The enumeration has Shy, Mira has no picture for it: at play the line would show
        // her first picture with only "Mira找不到表情：6" in the log.
        {"Story/Ch0/Prologue.json",
         R"("Expression": "surprised",
         "Str": "Kai? You still run the ferry?")",
         R"("Expression": "Shy",
         "Str": "Kai? You still run the ferry?")",
         {"Story/Ch0/Prologue.json at /EventNodes/2/Contents/6/Expression: the character "
          "\"Mira\" (placement \"Mira_Left\") has no picture for the expression Shy; it has "
          "Normal, Happy, Sad, Angry, surprised"}},
        // A character's picture marked with another expression: the line that asks for the
        // one now missing is named, in its own file, and the list says each expression once.
        {"Config/GlobalConfig.json",
         R"("Express": "Angry", "Sprite": "Chara/Tomo/Tomo_Angry")",
         R"("Express": "Sad", "Sprite": "Chara/Tomo/Tomo_Angry")",
         {"Story/Ch1/Keeper.json at /EventNodes/4/Contents/1/Expression: the character "
          "\"Tomo\" (placement \"Tomo_Center\") has no picture for the expression Angry; it "
          "has Normal, Happy, Sad, surprised"}},
        // A section that is not JSON: its own error, and at the configuration only that it
        // does not load.
        {"Story/Ch1/Keeper.json",
         "{\n  \"$type\": \"NovelsSectionData\"",
         "{,\n  \"$type\": \"NovelsSectionData\"",
         {"Story/Ch1/Keeper.json: malformed JSON: parse error at line 1, column 2: syntax error "
          "while parsing object key - unexpected ','; expected string literal",
          "Config/NovelsConfig.json at /Chapters/1/SectionNodes/1: \"Story/Ch1/Keeper\" does "
          "not load; its own errors are reported with its file"}},
    };

    const auto lintCopy = [&](const Case* change) {
        testsupport::TempFolder copy{"novels-lint-copy"};
        fs::copy("content", copy.Path(), fs::copy_options::recursive);
        if (change) {
            const fs::path file = copy / change->File;
            std::ifstream in(file, std::ios::binary);
            std::ostringstream text;
            text << in.rdbuf();
            std::string content = text.str();
            const size_t at = content.find(change->From);
            EXPECT_NE(at, std::string::npos) << change->File << " no longer holds " << change->From;
            EXPECT_EQ(content.find(change->From, at + 1), std::string::npos)
                << change->File << " holds " << change->From << " more than once";
            if (at != std::string::npos)
                content.replace(at, std::string(change->From).size(), change->To);
            std::ofstream(file, std::ios::binary | std::ios::trunc) << content;
        }
        const std::string root = copy.Path().string() + "/";
        std::vector<std::string> errors;
        for (std::string error : Lint(copy.Path().string()))
            errors.push_back(error.starts_with(root) ? error.substr(root.size()) : error);
        return errors;
    };

    const std::vector<std::string> clean = lintCopy(nullptr);
    for (const Case& c : cases) {
        std::vector<std::string> added;
        for (const std::string& error : lintCopy(&c))
            if (std::find(clean.begin(), clean.end(), error) == clean.end()) added.push_back(error);
        EXPECT_THAT(added, testing::UnorderedElementsAreArray(c.Reported)) << c.File;
    }
}

// A chapter break (EnterTitlePanel) keeps the save, and the runner leaves it on the next section
// of the walk, which writes a checkpoint only when its chapter and section are both non-zero:
// otherwise Continue would play the break again, for ever.
TEST_F(StoryLintTest, AChapterBreakIsFollowedByASectionThatWritesACheckpoint) {
    const std::string nextWritesNone =
        "EnterTitlePanel keeps the save, but the next section (\"Story/Plain2\", chapter 2, "
        "section 0) writes no checkpoint: Continue would play this break again, for ever; put the "
        "break at section 0 of the chapter it opens onto, before that chapter's section 1";
    const std::string nothingFollows =
        "EnterTitlePanel keeps the save, but no section follows this one to write a checkpoint: "
        "Continue would play this break again, for ever; end the story with BackToTitle, or put "
        "the break at section 0 of a chapter that follows";
    struct Case {
        const char* Name;
        const char* Chapters;  // the NovelsConfig's chapters
        std::vector<std::string> Reported;
    };
    const Case cases[] = {
        {"the last section of a chapter",
         R"([{"SectionNodes": ["Story/Title"]}, {"SectionNodes": ["Story/Plain", "Story/Break"]},
             {"SectionNodes": ["Story/Plain2", "Story/End"]}])",
         {"Story/Break.json at /EventNodes/1: " + nextWritesNone}},
        {"section 0 of the chapter it opens onto",
         R"([{"SectionNodes": ["Story/Title"]}, {"SectionNodes": ["Story/Plain"]},
             {"SectionNodes": ["Story/Break", "Story/Plain2", "Story/End"]}])",
         {}},
        {"the story's last section",
         R"([{"SectionNodes": ["Story/Title"]}, {"SectionNodes": ["Story/Plain", "Story/Break"]}])",
         {"Story/Break.json at /EventNodes/1: " + nothingFollows}},
        {"the middle of a chapter",
         R"([{"SectionNodes": ["Story/Title"]},
             {"SectionNodes": ["Story/Plain", "Story/Break", "Story/Plain2", "Story/End"]}])",
         {}},
        {"an event of GlobalConfig.EventMap, at the end of a chapter",
         R"([{"SectionNodes": ["Story/Title"]}, {"SectionNodes": ["Story/Plain", "Story/EventBreak"]},
             {"SectionNodes": ["Story/Plain2", "Story/End"]}])",
         {"Story/EventBreak.json at /EventNodes/0/Contents/1: " + nextWritesNone}},
        {"a section that does not load, skipped by the runner as by lint",
         R"([{"SectionNodes": ["Story/Title"]},
             {"SectionNodes": ["Story/Plain", "Story/Break", "Story/Nowhere"]},
             {"SectionNodes": ["Story/Plain2", "Story/End"]}])",
         {"Story/Break.json at /EventNodes/1: " + nextWritesNone,
          "Config/NovelsConfig.json at /Chapters/1/SectionNodes/2: no config \"Story/Nowhere\" "
          "(looked for Story/Nowhere.json)"}},
    };
    for (const Case& c : cases) {
        testsupport::TempFolder copy{"novels-lint-break"};
        std::filesystem::copy("tests/story/fixtures/breaks", copy.Path(),
                              std::filesystem::copy_options::recursive);
        copy.Write("Config/NovelsConfig.json",
                   std::string(R"({"$type": "NovelsConfig", "Chapters": )") + c.Chapters + "}");
        const std::string root = copy.Path().string() + "/";
        std::vector<std::string> errors;
        for (const std::string& error : Lint(copy.Path().string()))
            errors.push_back(error.starts_with(root) ? error.substr(root.size()) : error);
        EXPECT_THAT(errors, testing::UnorderedElementsAreArray(c.Reported))
            << "a break in " << c.Name;
    }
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
