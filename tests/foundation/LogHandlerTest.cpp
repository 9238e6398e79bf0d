/*
 * Checks that exceptions handed to the log handler, or thrown inside the engine, reach the log and
 * an observer. Observe installs a callback that stores what it receives in the fixture, and each
 * test then counts and reads those entries.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/core/Scene.h"
#include "foundation/LogHandler.h"
#include "tests/support/LogCapture.h"

namespace {

// Owns its text, because the callback receives string views that need not stay valid after the
// call.
struct Forwarded {
    std::string Message, Stack;
};

class LogHandlerTest : public ::testing::Test {
protected:
    // The callback captures the fixture, so the handler has to go before the fixture does; the
    // next test then starts without an observer.
    void TearDown() override { LogHandler::DestroyInstance(); }
    void Observe() {
        LogHandler::Instance()->HandleExceptionCallback = [this](std::string_view m,
                                                                 std::string_view s) {
            forwarded.push_back({std::string(m), std::string(s)});
        };
    }

    testsupport::LogCapture log;
    std::vector<Forwarded> forwarded;
};

TEST_F(LogHandlerTest, WithoutObserverAnExceptionIsOnlyLoggedAsAnError) {
    LogHandler::Instance()->AddException(std::runtime_error("boom"));
    EXPECT_EQ(log.Errors(), std::vector<std::string>{"boom"});
}

TEST_F(LogHandlerTest, CaughtExceptionIsForwardedOnceAndItsErrorLineIsNot) {
    Observe();
    LogHandler::Instance()->AddException(std::runtime_error("boom"));
    LogHandler::Instance()->AddException("text only", "stack");
    ASSERT_EQ(forwarded.size(), 2u);
    EXPECT_EQ(forwarded[0].Message, "boom");
    EXPECT_FALSE(forwarded[0].Stack.empty());
    EXPECT_EQ(forwarded[1].Stack, "stack");
    EXPECT_EQ(log.Errors().size(), 1u);  // the text-only form writes nothing to the log
}

class Failing : public stage::Behaviour {
    STAGE_BEHAVIOUR(Failing, stage::Behaviour)
public:
    // Waits one frame before throwing, so the exception arises inside scene.Frame and not in the
    // StartRoutine call.
    stage::Routine Fail() {
        co_await stage::NextFrame();
        throw std::logic_error("routine failed");
    }
};

TEST_F(LogHandlerTest, EngineExceptionsReachTheObserver) {
    Observe();
    stage::Scene scene;
    auto& failing = scene.CreateObject("F").AddBehaviour<Failing>();
    failing.StartRoutine(failing.Fail());
    scene.Frame(0.1);
    ASSERT_EQ(forwarded.size(), 1u);
    EXPECT_NE(forwarded[0].Message.find("routine failed"), std::string::npos);
}

}  // namespace
