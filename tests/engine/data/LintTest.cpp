#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "engine/data/Lint.h"
#include "engine/data/ResourcePath.h"
#include "tests/engine/data/TestBehaviours.h"
#include "tests/engine/data/TestRecords.h"
#include "tools/LintCommand.h"

using namespace datatest;

namespace {

// Checks of the sort game code adds: one on every record of a class, one across files.
const bool kChecksRegistered = [] {
    stage::Lint::AddRecordCheck<IContent>([](const IContent& content, stage::LintReport& report) {
        if (content.GetStr() == "bad") report.Error("Str", "this line is marked bad");
    });
    stage::Lint::AddCheck([](stage::LintRun& run) {
        for (const auto& [file, game] : run.Configs<AllKinds>())
            if (game->Title == "untitled") run.Error(*file, "/Title", "give the game a title");
    });
    return true;
}();

class LintTest : public testing::Test {
protected:
    void TearDown() override { stage::ResourcePath::SetRoot("content"); }

    std::vector<std::string> LintTexts(const char* root) {
        stage::ResourcePath::SetRoot(root);
        std::vector<std::string> out;
        for (const stage::DataError& error : stage::Lint::Run())
            out.push_back(error.Text());
        return out;
    }
};

TEST_F(LintTest, ReportsEveryErrorAndChecksWhatBrokenFilesStillHold) {
    const std::string at = "tests/engine/data/fixtures/content/";
    std::vector<std::string> errors = LintTexts("tests/engine/data/fixtures/content");
    ASSERT_EQ(errors.size(), 11u) << testing::PrintToString(errors);
    EXPECT_THAT(errors[0], testing::StartsWith(at + "Broken/Malformed.json: malformed JSON: parse "
                                                    "error at line 1, column 47"));
    const std::vector<std::string> rest(errors.begin() + 1, errors.end());
    EXPECT_THAT(
        rest,
        testing::ElementsAre(
            // Read errors, file by file.
            at + "Config/Bad.json at /Count: expected an integer, found a string (\"x\")",
            at + "Cycle/A.json at /Root/Children/0/$template: $template \"Cycle/B\" does not "
                 "load; its own errors are reported with its file",
            at + "Cycle/B.json at /Root/Children/0/Children/0/$template: template cycle: "
                 "Cycle/A -> Cycle/B -> Cycle/A",
            at + "Cycle/B.json at /Root/Children/0/Children/0/$template: $template \"Cycle/A\" "
                 "does not load; its own errors are reported with its file",
            at + "Cycle/A.json at /Root/Children/0/$template: template cycle: Cycle/B -> Cycle/A "
                 "-> Cycle/B",
            at + "Untyped.json: missing \"$type\": a content file names its class at the top (a "
                 "class name)",
            // What the half-read file still holds: a resource path, a record check, an asset.
            at + "Config/Bad.json at /Sections/1: no config \"Config/Nope\" (looked for "
                 "Config/Nope.json)",
            at + "Config/Bad.json at /Contents/0/Str: this line is marked bad",
            at + "Config/Bad.json at /Icon: no sprite \"UI/Missing\" (looked for UI/Missing.png, "
                 "UI/Missing.svg)",
            // Checks across files come last.
            at + "Config/Bad.json at /Title: give the game a title"));
}

TEST_F(LintTest, ExitStatusIsZeroOnlyForACleanTree) {
    struct Case {
        const char* Root;
        int Status;
        const char* LastLine;
    };
    const Case cases[] = {
        {"tests/engine/data/fixtures/clean", 0,
         "novels lint: tests/engine/data/fixtures/clean: no errors"},
        {"tests/engine/data/fixtures/content", 1,
         "novels lint: tests/engine/data/fixtures/content: 11 errors in 5 files"},
        {"tests/engine/data/fixtures/none", 1,
         "novels lint: tests/engine/data/fixtures/none: 1 error in 1 file"},
    };
    for (const Case& c : cases) {
        stage::ResourcePath::SetRoot(c.Root);
        std::ostringstream out;
        EXPECT_EQ(novels::RunLint(out), c.Status) << c.Root << "\n" << out.str();
        std::string text = out.str();
        std::string last = text.substr(text.rfind('\n', text.size() - 2) + 1);
        EXPECT_EQ(last, std::string(c.LastLine) + "\n") << text;
    }
}

}  // namespace
