#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/core/Log.h"

namespace stage {
namespace {

struct Line {
    std::string Message, Stack;
    LogKind Kind;
};

TEST(LogTest, HooksReceiveKindMessageAndAStackForFailures) {
    Log::SetEcho(false);
    std::vector<Line> lines;
    auto id = Log::AddHook([&](std::string_view m, std::string_view s, LogKind k) {
        lines.push_back({std::string(m), std::string(s), k});
    });
    Log::Message("hello");
    Log::Warning("careful");
    Log::Error("broken");
    Log::Exception("thrown");
    Log::RemoveHook(id);
    Log::Message("unheard");
    Log::SetEcho(true);

    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].Kind, LogKind::Message);
    EXPECT_EQ(lines[0].Message, "hello");
    EXPECT_TRUE(lines[0].Stack.empty());
    EXPECT_EQ(lines[1].Kind, LogKind::Warning);
    EXPECT_EQ(lines[2].Kind, LogKind::Error);
    EXPECT_EQ(lines[3].Kind, LogKind::Exception);
    // The stack is readable: demangled names of the callers (here, the test framework).
    EXPECT_THAT(lines[2].Stack, ::testing::HasSubstr("testing::Test::Run()"));
}

TEST(LogTest, AHookThatLogsIsNotCalledAgainForItsOwnLine) {
    Log::SetEcho(false);
    int calls = 0;
    auto id = Log::AddHook([&](std::string_view, std::string_view, LogKind) {
        ++calls;
        Log::Warning("from inside the hook");
    });
    Log::Message("outer");
    Log::RemoveHook(id);
    Log::SetEcho(true);
    EXPECT_EQ(calls, 1);
}

TEST(LogDeathTest, AssertPrintsTheCallersMistake) {
    EXPECT_DEATH(STAGE_ASSERT(1 + 1 == 3, "two and one make ", 3),
                 "two and one make 3 \\(1 \\+ 1 == 3 failed");
}

}  // namespace
}  // namespace stage
