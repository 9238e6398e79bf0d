/*
 * Lints whole content trees and pins the errors, their order, the warnings and the exit status of
 * the command. One fixture reads trees kept with the tests; the other builds a tree in a temporary
 * folder and decodes its pictures with a loader that counts its calls. The two checks registered
 * at start-up stay in force for each lint run in this program, so the configs of the media test
 * carry real titles to keep clear of the title check.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/data/Assets.h"
#include "engine/data/DataError.h"
#include "engine/data/Lint.h"
#include "tests/engine/data/TestBehaviours.h"
#include "tests/engine/data/TestRecords.h"
#include "tests/support/TempFolder.h"
#include "tools/LintCommand.h"

using namespace datatest;

namespace {

// Checks of the sort game code adds: one on every record of a class, one across files.
const bool kChecksRegistered = [] {
    // The check names a field of the record it was given, and the report puts the record's own
    // place in front: "Str" comes out as "/Contents/0/Str".
    stage::Lint::AddRecordCheck<IContent>([](const IContent& content, stage::LintReport& report) {
        if (content.GetStr() == "bad") report.Error("Str", "this line is marked bad");
    });
    // This check sees the whole run and is tied to no record, so it must give the file and the
    // full pointer itself.
    stage::Lint::AddCheck([](stage::LintRun& run) {
        for (const auto& [file, game] : run.Configs<AllKinds>())
            if (game->Title == "untitled") run.Error(*file, "/Title", "give the game a title");
    });
    // The value is of no interest: initialising the constant runs the registrations once, before
    // main.
    return true;
}();

class LintTest : public testing::Test {
protected:
    // Points the resource root at the given tree for the length of this call and returns the error
    // texts in the order lint gives them.
    std::vector<std::string> LintTexts(const char* root) {
        testsupport::ScopedResourceRoot linted(root);
        std::vector<std::string> out;
        for (const stage::DataError& error : stage::Lint::Run())
            out.push_back(error.Text());
        return out;
    }
};

TEST_F(LintTest, ReportsEveryErrorAndChecksWhatBrokenFilesStillHold) {
    const std::string at = "tests/engine/data/fixtures/content/";
    std::vector<std::string> errors = LintTexts("tests/engine/data/fixtures/content");
    // Stops here on a wrong count, because the lines below take errors[0] and begin() + 1.
    ASSERT_EQ(errors.size(), 11u) << testing::PrintToString(errors);
    // Compared apart from the others and only by its start, so the rest of the parser's wording
    // can change freely.
    EXPECT_THAT(errors[0], testing::StartsWith(at + "Broken/Malformed.json: malformed JSON: parse "
                                                    "error at line 1, column 47"));
    const std::vector<std::string> rest(errors.begin() + 1, errors.end());
    // Read errors go by file name, then come the findings in what was read, then the checks across
    // files. The two Cycle files give four errors: starting from A the loop closes in B, starting
    // from B it closes in A, and each time the reference that led there fails too.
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
    // The counts also pin the wording: "1 error in 1 file" in the singular, and no count at all
    // for a tree without errors.
    const Case cases[] = {
        {"tests/engine/data/fixtures/clean", 0,
         "novels lint: tests/engine/data/fixtures/clean: no errors"},
        {"tests/engine/data/fixtures/content", 1,
         "novels lint: tests/engine/data/fixtures/content: 11 errors in 5 files"},
        {"tests/engine/data/fixtures/none", 1,
         "novels lint: tests/engine/data/fixtures/none: 1 error in 1 file"},
    };
    for (const Case& c : cases) {
        testsupport::ScopedResourceRoot linted(c.Root);
        std::ostringstream out;
        EXPECT_EQ(novels::RunLint(out), c.Status) << c.Root << "\n" << out.str();
        std::string text = out.str();
        // The text ends in a newline, so the search starts one character before it. For "a\nb\n"
        // it finds index 1 and keeps "b\n". With a single line nothing is found, and npos + 1
        // wraps to 0, which keeps the whole text.
        std::string last = text.substr(text.rfind('\n', text.size() - 2) + 1);
        EXPECT_EQ(last, std::string(c.LastLine) + "\n") << text;
    }
}

// Media through lint, with a picture loader of the test's own that refuses files saying
// "broken" (the real decoders are tested with their modules, and end to end by `novels lint`).
class LintMediaTest : public testing::Test {
protected:
    // "outside" lies beside the content folder, not in it, so a link can lead out of the resource
    // root.
    void SetUp() override {
        std::filesystem::create_directories(_base / "content/Config");
        std::filesystem::create_directories(_base / "content/Art");
        std::filesystem::create_directories(_base / "outside");
        // The order of the extensions matters: for a path that has both files, the .png is taken
        // before the .svg.
        stage::Assets::Register<Picture>(
            "sprite", {".png", ".svg"}, [this](const stage::AssetFile& file) {
                // Counted before the file is opened, so refused files count too. The key is the
                // bare file name, so a picture reached through a second folder name adds to the
                // same entry.
                ++Decoded[file.File.filename().string()];
                std::ifstream in(file.File);
                std::string text((std::istreambuf_iterator<char>(in)),
                                 std::istreambuf_iterator<char>());
                if (text == "broken") {
                    stage::ReportDataError({file.File.generic_string(), "", "it is broken"});
                    return std::shared_ptr<Picture>();
                }
                return std::make_shared<Picture>(Picture{file.File.generic_string()});
            });
        // Marks a picture as used though no content file names it. The test writes it broken, so
        // its error proves that it was decoded.
        stage::Lint::AddEngineAsset("sprite", "Art/ByTheEngine");
    }
    void Write(const std::string& name, const std::string& text) { _base.Write(name, text); }
    std::string At(const std::string& name) { return (_base / "content" / name).generic_string(); }

    testsupport::TempFolder _base{"stage-lint-media"};
    // Must follow _base, whose path it needs: members are built in the order they are declared.
    testsupport::ScopedResourceRoot _root{_base / "content"};
    std::map<std::string, int> Decoded;
};

TEST_F(LintMediaTest, DecodesWhatIsUsedOnceAndWarnsOfWhatIsNot) {
    Write("content/Config/Game.json", R"({"$type": "AllKinds", "Title": "Media",
        "Icon": "Art/Used",
        "Characters": [{"Key": "a", "Sprites": [{"Image": "Art/Broken"}, {"Image": "Art/Used"},
                                                {"Image": "Art/Away"}]}]})");
    Write("content/Art/Used.png", "fine");
    Write("content/Art/Used.svg", "fine");  // the path finds the .png first
    // There is no Broken.png, so the path falls through to the second extension.
    Write("content/Art/Broken.svg", "broken");
    Write("content/Art/Spare.png", "fine");
    Write("content/Art/ByTheEngine.png", "broken");
    Write("content/Art/Notes.txt", "not media: neither used nor unused");
    Write("outside/Away.svg", "fine");
    // The link sits in the content folder but its target does not. It must be an error, and its
    // target must not be decoded.
    std::filesystem::create_symlink(_base / "outside/Away.svg", _base / "content/Art/Away.svg");
    // Links that stay inside work: a second name for a folder, even one that loops.
    std::filesystem::create_symlink("Art", _base / "content/Alias");
    // Leads from Art back to the content folder, so Art/Loop/Art/Loop and so on has no end. A walk
    // that followed such links blindly would not finish.
    std::filesystem::create_symlink("..", _base / "content/Art/Loop");
    // Names Art/Used.png by its other path, which must not decode it a second time.
    Write("content/Config/ThroughAlias.json",
          R"({"$type": "AllKinds", "Title": "Alias", "Icon": "Alias/Used"})");

    stage::LintResult result = stage::Lint::Check();
    std::vector<std::string> errors, warnings;
    for (const stage::DataError& error : result.Errors)
        errors.push_back(error.Text());
    for (const stage::DataError& warning : result.Warnings)
        warnings.push_back(warning.Text());
    EXPECT_THAT(
        errors,
        testing::ElementsAre(
            At("Art/Away.svg") + ": a link that leads outside the resource root (to " +
                std::filesystem::canonical(_base / "outside/Away.svg").generic_string() +
                "): the game refuses what it reaches",
            At("Art/Broken.svg") + ": it is broken", At("Art/ByTheEngine.png") + ": it is broken"));
    // Used.svg is unused although its path is named, because Used.png answers for that path.
    EXPECT_THAT(warnings, testing::ElementsAre(
                              At("Art/Spare.png") + ": unused: no content file names \"Art/Spare\"",
                              At("Art/Used.svg") + ": unused: \"Art/Used\" loads " +
                                  At("Art/Used.png") + ", which comes first"));
    // Comparing the whole map also proves what was not decoded: Spare.png, Used.svg and Away.svg
    // have no entry.
    EXPECT_EQ(Decoded, (std::map<std::string, int>{
                           {"Broken.svg", 1}, {"ByTheEngine.png", 1}, {"Used.png", 1}}))
        << "each used file is decoded once (whatever its names), and nothing else";

    // The command lints the tree again, after the counts were compared, so its own decoding cannot
    // disturb them.
    std::ostringstream out;
    EXPECT_EQ(novels::RunLint(out), 1);
    EXPECT_THAT(out.str(), testing::HasSubstr(At("Art/Spare.png") + ": warning: unused"));
    EXPECT_THAT(out.str(), testing::EndsWith(": 3 errors in 3 files, 2 warnings\n"));
}

}  // namespace
