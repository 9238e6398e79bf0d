#include <gtest/gtest.h>

#include <vector>

#include "app/CommandLine.h"

namespace {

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
    EXPECT_FALSE(Parse({"--transcript", "/tmp/run/story.jsonl", "--start", "1", "2"}, story));
    EXPECT_EQ(story.TranscriptPath, "/tmp/run/story.jsonl");
    EXPECT_EQ(story.StartChapter, 1);
    EXPECT_EQ(story.StartSection, 2);

    CommandLine defaults;
    EXPECT_FALSE(Parse({}, defaults));
    EXPECT_EQ(defaults.Width, 1920);
    EXPECT_EQ(defaults.Height, 1080);
}

TEST(CommandLineTest, MistakesExitWithStatusTwoAndNameTheOption) {
    struct Case {
        std::vector<const char*> args;
        const char* named;
    };
    const Case cases[] = {
        {{"--no-such-option"}, "--no-such-option"},
        {{"--max-frames"}, "--max-frames"},
        {{"--max-frames", "many"}, "--max-frames"},
        {{"--fixed-dt", "-1"}, "--fixed-dt"},
        {{"--input", "no/such/script.txt"}, "--input"},
        {{"--size", "1280"}, "--size"},
        {{"--size", "0x720"}, "--size"},
        {{"--size", "1280x720x3"}, "--size"},
        {{"--size", "wide"}, "--size"},
        {{"--start", "1"}, "--start"},
        {{"--start", "-1", "0"}, "--start"},
        {{"--start", "one", "two"}, "--start"},
    };
    for (const Case& c : cases) {
        CommandLine options;
        ::testing::internal::CaptureStderr();
        auto status = Parse(c.args, options);
        std::string printed = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, 2) << c.named;
        EXPECT_NE(printed.find(c.named), std::string::npos) << printed;
    }
}

TEST(CommandLineTest, ReadsTheContentRootAndTheAuthoringTools) {
    struct Case {
        std::vector<const char*> args;
        CommandLine::ToolKind tool;
        const char* content;
        const char* lintDir;
    };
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

    CommandLine options;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(Parse({"--content", "no/such/folder"}, options), 2);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("--content"), std::string::npos);
}

TEST(CommandLineTest, HelpListsEveryOptionAndExitsZero) {
    CommandLine options;
    ::testing::internal::CaptureStdout();
    auto status = Parse({"--help"}, options);
    std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 0);
    for (const char* option : {"--headless", "--max-frames", "--fixed-dt", "--seed", "--save",
                               "--size", "--shots", "--transcript", "--start", "after EVENT"})
        EXPECT_NE(printed.find(option), std::string::npos) << option;
}

}  // namespace
