/*
 * Checks how the arguments of a novels run become a CommandLine, and which lines are refused. The
 * tests all go through Parse and look at the optional status it returns: empty lets the run go on
 * with the filled options, 2 refuses the line, and 0 ends a request for help. Where a message
 * matters, stderr or stdout is captured around the call and searched for a piece of text. Paths
 * such as CMakeLists.txt and tests are relative, so the tests need a working directory that holds
 * them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "app/CommandLine.h"

namespace {

// Puts the program's name in front, as main would receive it, so {"--seed", "7"} arrives as three
// arguments. The vector is taken by value, so the insert leaves the caller's list alone. No null
// pointer follows the last argument, so the count is the only end the parser is given.
std::optional<int> Parse(std::vector<const char*> args, CommandLine& out) {
    args.insert(args.begin(), "novels");
    return ParseCommandLine(int(args.size()), args.data(), out);
}

TEST(CommandLineTest, ReadsTheHeadlessRunOptions) {
    CommandLine options;
    auto status =
        Parse({"--headless", "--max-frames", "12", "--fixed-dt", "0.0166", "--seed", "7", "--save",
               "/tmp/run/save.db", "--size", "1280x720", "--shots", "/tmp/run/shots"},
              options);
    // This asks whether the optional holds a status at all, not what the status is: a returned 0
    // would fail here as surely as a 2.
    EXPECT_FALSE(status);
    EXPECT_TRUE(options.Headless);
    EXPECT_EQ(options.MaxFrames, 12);
    EXPECT_DOUBLE_EQ(options.FixedDt, 0.0166);
    EXPECT_EQ(options.Seed, 7u);
    EXPECT_EQ(options.SavePath, "/tmp/run/save.db");
    EXPECT_EQ(options.Width, 1280);
    EXPECT_EQ(options.Height, 720);
    EXPECT_EQ(options.ShotsDir, "/tmp/run/shots");
    EXPECT_FALSE(options.StartChapter);

    CommandLine story;
    EXPECT_FALSE(Parse(
        {"--transcript", "/tmp/run/story.jsonl", "--start", "1", "2", "--fast-forward"}, story));
    EXPECT_TRUE(story.FastForward);
    EXPECT_EQ(story.TranscriptPath, "/tmp/run/story.jsonl");
    EXPECT_EQ(story.StartChapter, 1);
    EXPECT_EQ(story.StartSection, 2);

    CommandLine aids;
    EXPECT_FALSE(Parse({"--debug", "--scene", "EventScene/Scene_Cottage"}, aids));
    EXPECT_TRUE(aids.Debug);
    EXPECT_EQ(aids.ScenePath, "EventScene/Scene_Cottage");

    // With no arguments the parser still gets the program's name, so its count is 1. The values
    // checked below are the ones a plain run starts with.
    CommandLine defaults;
    EXPECT_FALSE(Parse({}, defaults));
    EXPECT_EQ(defaults.Width, 1920);
    EXPECT_EQ(defaults.Height, 1080);
    EXPECT_FALSE(defaults.Debug);
    EXPECT_FALSE(defaults.FastForward);
    EXPECT_TRUE(defaults.ScenePath.empty());
    EXPECT_FALSE(defaults.Strict);

    // An author's checks: a strict run recorded, and a recording replayed into a transcript.
    CommandLine recorded;
    EXPECT_FALSE(Parse({"--strict", "--record", "/tmp/run/session.jsonl"}, recorded));
    EXPECT_TRUE(recorded.Strict);
    EXPECT_EQ(recorded.RecordPath, "/tmp/run/session.jsonl");
    // CMakeLists.txt is no recording, yet the line is accepted: parsing does not judge what the
    // file holds. A path that leads nowhere is refused, as no/such/session.jsonl shows in the next
    // test.
    CommandLine replayed;
    EXPECT_FALSE(Parse({"--replay", "CMakeLists.txt", "--transcript", "/tmp/run/again.jsonl",
                        "--max-frames", "60"},
                       replayed));
    EXPECT_EQ(replayed.ReplayPath, "CMakeLists.txt");
    EXPECT_EQ(replayed.MaxFrames, 60);
}

// Each mistake is refused before anything runs, naming the option and what it takes, in
// numbers a person reads (a range message once printed a double's limit in 309 digits).
TEST(CommandLineTest, MistakesExitWithStatusTwoAndNameTheOption) {
    // `says` is a piece of the message, not the whole of it, so wording around it can change
    // freely. Where it is only an option's name, the test asks no more than that the option is
    // named.
    struct Case {
        std::vector<const char*> args;
        const char* says;
    };
    // Several values sit just past a limit: 18446744073709551616 is 2^64, one more than a 64-bit
    // seed holds, 2147483648 is one more than INT32_MAX, and 8193 is one more than the longest
    // side. Others begin like a number but do not end as one, such as 0.01s and 1280x720x3, and
    // must not be read up to the part that fits.
    const Case cases[] = {
        {{"--no-such-option"}, "--no-such-option"},
        {{"--max-frames"}, "--max-frames"},
        {{"--max-frames", "many"}, "--max-frames: expected a number of frames"},
        {{"--max-frames", "-5"}, "--max-frames: expected a number of frames"},
        {{"--max-frames", "1.5"}, "--max-frames: expected a number of frames"},
        {{"--max-frames", "99999999999999999999"}, "from 0 to 2^63-1"},
        {{"--fixed-dt", "-1"}, "--fixed-dt: expected seconds per frame, a number from 0.0001 to 1"},
        {{"--fixed-dt", "nan"}, "--fixed-dt: expected seconds per frame"},
        {{"--fixed-dt", "inf"}, "--fixed-dt: expected seconds per frame"},
        {{"--fixed-dt", "0"}, "--fixed-dt: expected seconds per frame"},
        {{"--fixed-dt", "1e300"}, "--fixed-dt: expected seconds per frame"},
        {{"--fixed-dt", "0.01s"}, "--fixed-dt: expected seconds per frame"},
        {{"--seed", "-1"}, "--seed: expected a seed"},
        {{"--seed", "18446744073709551616"}, "--seed: expected a seed"},
        {{"--input", "no/such/script.txt"}, "--input"},
        {{"--input", ""}, "--input: expected a path, got an empty one"},
        {{"--save", ""}, "--save: expected a path, got an empty one"},
        {{"--transcript", ""}, "--transcript: expected a path"},
        {{"--scene", ""}, "--scene: expected a path, got an empty one"},
        {{"--scene", "EventScene/Scene_Cottage", "--start", "1", "0"}, "--start excludes --scene"},
        {{"--shots", ""}, "--shots: expected a path"},
        {{"--content", ""}, "--content: expected a path"},
        {{"lint", ""}, "DIR: expected a path"},
        {{"--size", "1280"}, "--size: expected WIDTHxHEIGHT"},
        {{"--size", "0x720"}, "each from 1 to 8192"},
        {{"--size", "0x0"}, "--size"},
        {{"--size", "8193x1080"}, "--size"},
        {{"--size", "99999999x99999999"}, "--size"},
        {{"--size", "-1280x720"}, "--size"},
        {{"--size", "1280x720x3"}, "--size"},
        {{"--size", "wide"}, "--size"},
        {{"--start", "1"}, "--start"},
        {{"--start", "-1", "0"}, "--start: expected a chapter and a section index"},
        {{"--start", "-3", "0"}, "--start: expected a chapter and a section index"},
        {{"--start", "0", "2147483648"}, "--start"},
        {{"--start", "one", "two"}, "--start"},
        {{"--record", ""}, "--record: expected a path"},
        {{"--replay", ""}, "--replay: expected a path"},
        {{"--replay", "no/such/session.jsonl"}, "--replay"},
        // A replay is set up by its recording and played by it.
        {{"--replay", "CMakeLists.txt", "--input", "CMakeLists.txt"},
         "--input cannot go with --replay"},
        {{"--replay", "CMakeLists.txt", "--record", "again.jsonl"},
         "--record cannot go with --replay"},
        {{"--replay", "CMakeLists.txt", "--seed", "3"}, "--seed cannot go with --replay"},
        {{"--replay", "CMakeLists.txt", "--start", "1", "0"}, "--start cannot go with --replay"},
        {{"--replay", "CMakeLists.txt", "--save", "other.db"}, "--save cannot go with --replay"},
        {{"--replay", "CMakeLists.txt", "--fast-forward"},
         "--fast-forward cannot go with --replay"},
    };
    for (const Case& c : cases) {
        CommandLine options;
        ::testing::internal::CaptureStderr();
        auto status = Parse(c.args, options);
        // Collecting the text also ends the capture. GoogleTest allows one stderr capture at a
        // time, so this has to happen in each pass before the next one begins.
        std::string printed = ::testing::internal::GetCapturedStderr();
        // An empty optional is not equal to 2, so a bad line that was accepted fails here too.
        EXPECT_EQ(status, 2) << c.says;
        EXPECT_NE(printed.find(c.says), std::string::npos) << printed;
        // No number longer than the values written on the command line.
        size_t digits = 0, longest = 0;
        for (char ch : printed) {
            // Counts the current run of digits and starts again at any other character: "2^63-1"
            // has runs of 1, 2 and 1, so its longest is 2. The limit of 20 is the length of the
            // longest numbers in the table, 99999999999999999999 and 18446744073709551616, which a
            // message may therefore quote whole. A limit of 1e300 written out in full would have
            // 301 digits.
            digits = ch >= '0' && ch <= '9' ? digits + 1 : 0;
            longest = std::max(longest, digits);
        }
        EXPECT_LE(longest, 20u) << printed;
    }
}

// The ends of each range are values a run may use.
TEST(CommandLineTest, AcceptsTheEndsOfEachRange) {
    CommandLine low;
    EXPECT_FALSE(Parse({"--max-frames", "0", "--fixed-dt", "0.0001", "--seed", "0", "--size", "1x1",
                        "--start", "0", "0"},
                       low));
    EXPECT_EQ(low.MaxFrames, 0);
    // Compared with the parser's own constant, so the 0.0001 typed above and MinFixedDt have to
    // change together. The same holds for MaxFixedDt and MaxSide below.
    EXPECT_DOUBLE_EQ(low.FixedDt, CommandLine::MinFixedDt);
    EXPECT_EQ(low.Seed, 0u);
    EXPECT_EQ(low.Width, 1);
    EXPECT_EQ(low.Height, 1);
    EXPECT_EQ(low.StartChapter, 0);
    EXPECT_EQ(low.StartSection, 0);

    // The largest values that fit: 2^63-1 frames, a seed of 2^64-1 and start indices of 2^31-1.
    // One more in the seed or the section index is refused in the test above. The size is written
    // with a capital X here, which is accepted like the small one.
    CommandLine high;
    EXPECT_FALSE(Parse(
        {"--max-frames", "9223372036854775807", "--fixed-dt", "1", "--seed", "18446744073709551615",
         "--size", "8192X8192", "--start", "2147483647", "2147483647"},
        high));
    EXPECT_EQ(high.MaxFrames, INT64_MAX);
    EXPECT_DOUBLE_EQ(high.FixedDt, CommandLine::MaxFixedDt);
    EXPECT_EQ(high.Seed, UINT64_MAX);
    EXPECT_EQ(high.Width, CommandLine::MaxSide);
    EXPECT_EQ(high.Height, CommandLine::MaxSide);
    EXPECT_EQ(high.StartChapter, INT32_MAX);
    EXPECT_EQ(high.StartSection, INT32_MAX);
}

TEST(CommandLineTest, ReadsTheContentRootAndTheAuthoringTools) {
    struct Case {
        std::vector<const char*> args;
        CommandLine::ToolKind tool;
        const char* content;
        const char* lintDir;
    };
    // The folder after lint may be left out, and --content may come before the tool's name without
    // being taken for the tool's folder.
    const Case cases[] = {
        {{"--content", "tests"}, CommandLine::ToolKind::None, "tests", ""},
        {{"lint"}, CommandLine::ToolKind::Lint, "", ""},
        {{"--content", "tests", "lint", "app"}, CommandLine::ToolKind::Lint, "tests", "app"},
        {{"schema"}, CommandLine::ToolKind::Schema, "", ""},
    };
    for (const Case& c : cases) {
        CommandLine options;
        EXPECT_FALSE(Parse(c.args, options));
        EXPECT_EQ(options.Tool, c.tool);
        EXPECT_EQ(options.ContentDir, c.content);
        EXPECT_EQ(options.LintDir, c.lintDir);
    }

    // The content folder has to exist when the line is parsed, so a missing one is refused with
    // status 2 like any other mistake, and the message names the option.
    CommandLine options;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(Parse({"--content", "no/such/folder"}, options), 2);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("--content"), std::string::npos);
}

TEST(CommandLineTest, HelpListsEveryOptionAndExitsZero) {
    CommandLine options;
    ::testing::internal::CaptureStdout();
    // Help hands back a status that is present and 0, unlike the empty one of a line that may run,
    // so a caller can tell "finish now, successfully" from "go on". The text goes to stdout, where
    // refusals go to stderr.
    auto status = Parse({"--help"}, options);
    std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 0);
    // The list is written by hand: a new option is checked for only once it is added here. "after
    // EVENT" is a phrase the help must contain, not an option.
    for (const char* option : {"--headless", "--max-frames", "--fixed-dt", "--seed", "--save",
                               "--size", "--shots", "--transcript", "--start", "--debug", "--scene",
                               "after EVENT", "--strict", "--record", "--replay", "--fast-forward"})
        EXPECT_NE(printed.find(option), std::string::npos) << option;
}

}  // namespace
