#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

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

// A hook may remove itself, and a hook after it, while it runs: neither waits for its own call,
// and the removed one is not called for the same line.
TEST(LogTest, AHookMayRemoveItselfAndAnotherWhileItRuns) {
    Log::SetEcho(false);
    Log::HookId first = 0, second = 0;
    int firstCalls = 0, secondCalls = 0;
    first = Log::AddHook([&](std::string_view, std::string_view, LogKind) {
        ++firstCalls;
        Log::RemoveHook(first);
        Log::RemoveHook(second);
    });
    second = Log::AddHook([&](std::string_view, std::string_view, LogKind) { ++secondCalls; });
    Log::Message("once");
    Log::Message("twice");
    Log::SetEcho(true);
    EXPECT_EQ(firstCalls, 1);
    EXPECT_EQ(secondCalls, 0);
}

// A line logged on another thread reaches the hooks one after the other. A hook removed while
// that thread is still in an earlier hook is not called once RemoveHook has returned: its owner
// may free what it uses right after (the game's log handler hooks itself by `this`). The two
// threads meet at promises, so the order is the same on every run.
TEST(LogTest, AHookRemovedWhileAnotherThreadLogsIsNotCalledAfterTheRemoval) {
    Log::SetEcho(false);
    std::promise<void> entered, go;
    std::shared_future<void> released = go.get_future().share();
    const std::thread::id main = std::this_thread::get_id();
    auto first = Log::AddHook([&, released](std::string_view, std::string_view, LogKind) {
        if (std::this_thread::get_id() == main) return;
        entered.set_value();  // the other thread is inside the first hook
        released.wait();
    });
    std::atomic<bool> removed = false;
    std::atomic<int> callsAfterRemoval = 0;
    auto second = Log::AddHook([&](std::string_view, std::string_view, LogKind) {
        if (removed) ++callsAfterRemoval;
    });

    std::thread writer([] { Log::Message("from another thread"); });
    entered.get_future().wait();
    Log::RemoveHook(second);
    removed = true;
    go.set_value();
    writer.join();
    Log::RemoveHook(first);
    Log::SetEcho(true);
    EXPECT_EQ(callsAfterRemoval, 0);
}

TEST(LogDeathTest, AssertPrintsTheCallersMistake) {
    EXPECT_DEATH(STAGE_ASSERT(1 + 1 == 3, "two and one make ", 3),
                 "two and one make 3 \\(1 \\+ 1 == 3 failed");
}

}  // namespace
}  // namespace stage
