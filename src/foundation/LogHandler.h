#pragma once

#include <exception>
#include <functional>
#include <string_view>

#include "engine/core/Log.h"
#include "foundation/Singleton.h"

// Forwards every exception and assertion that reaches the engine log to an observer (a crash
// reporter or a debug view), and lets code that caught an exception hand it over.
class LogHandler : public Singleton<LogHandler> {
    NOVELS_CLASS_ATTRIBUTES(LogHandler, AutoCreateSingletonAttribute{})

public:
    std::function<void(std::string_view message, std::string_view stackTrace)>
        HandleExceptionCallback;

    void LogCallback(std::string_view condition, std::string_view stackTrace, stage::LogKind type);

    // Forwards the exception, then writes it to the engine log as an error.
    void AddException(const std::exception& exception);
    // Forwards an exception caught as `catch (...)`.
    void AddException(std::exception_ptr exception);
    void AddException(std::string_view condition);
    void AddException(std::string_view condition, std::string_view stackTrace);

protected:
    void Initialize() override;
    void Uninitialize() override;

private:
    friend class Singleton<LogHandler>;
    LogHandler() = default;

    stage::Log::HookId _hook = 0;
};
