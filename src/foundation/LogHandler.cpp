/*
 * Filters engine log messages down to exceptions and assertions and passes them to one observer
 * callback. Two paths meet in LogCallback: the log hook, in place between Initialize and
 * Uninitialize, and the AddException overloads, which call it directly. With no observer set,
 * nothing is forwarded.
 */
#include "foundation/LogHandler.h"

void LogHandler::Initialize() {
    _hook = stage::Log::AddHook([this](std::string_view message, std::string_view stack,
                                       stage::LogKind kind) { LogCallback(message, stack, kind); });
}

void LogHandler::Uninitialize() {
    // The hook captures this, so it must go before the object does; Singleton::DestroyInstance
    // calls Uninitialize before it frees the instance.
    stage::Log::RemoveHook(_hook);
    _hook = 0;
}

void LogHandler::LogCallback(std::string_view condition, std::string_view stackTrace,
                             stage::LogKind type) {
    if (type != stage::LogKind::Exception && type != stage::LogKind::Assert) return;
    if (HandleExceptionCallback) HandleExceptionCallback(condition, stackTrace);
}

void LogHandler::AddException(const std::exception& exception) {
    // A C++ exception carries no stack of its own; the stack of the place that caught it is
    // the nearest there is.
    LogCallback(exception.what(), stage::Log::StackTrace(2), stage::LogKind::Exception);
    stage::Log::Error(exception.what());
}

void LogHandler::AddException(std::exception_ptr exception) {
    // Rethrowing a null exception_ptr is undefined behaviour, so an empty one is ignored.
    if (!exception) return;
    try {
        std::rethrow_exception(exception);
    } catch (const std::exception& e) {
        AddException(e);
    } catch (...) {
        constexpr std::string_view kUnknown = "an exception that is not a std::exception";
        LogCallback(kUnknown, stage::Log::StackTrace(2), stage::LogKind::Exception);
        stage::Log::Error(kUnknown);
    }
}

void LogHandler::AddException(std::string_view condition) {
    LogCallback(condition, stage::Log::StackTrace(2), stage::LogKind::Exception);
}

void LogHandler::AddException(std::string_view condition, std::string_view stackTrace) {
    LogCallback(condition, stackTrace, stage::LogKind::Exception);
}
