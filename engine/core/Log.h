#pragma once

#include <functional>
#include <sstream>
#include <string>
#include <string_view>

namespace stage {

enum class LogKind { Message, Warning, Error, Assert, Exception };

std::string_view LogKindName(LogKind kind);

// The engine's log. Every line goes to stderr and to each hook, with a readable call stack for
// errors, asserts and exceptions. Hooks may be added and removed from any thread, and lines
// logged from any; a hook that logs from inside itself is not called again for that line.
// Once RemoveHook has returned the hook is not running and is never called again, so its owner
// may free what it uses: a call under way on another thread is waited for (a hook must therefore
// not wait for a thread that is removing it), one that removes itself is not.
class Log {
public:
    using Hook =
        std::function<void(std::string_view message, std::string_view stackTrace, LogKind kind)>;
    using HookId = int;

    static void Message(std::string_view message);
    static void Warning(std::string_view message);
    static void Error(std::string_view message);
    static void Exception(std::string_view message);
    static void Write(LogKind kind, std::string_view message);

    static HookId AddHook(Hook hook);
    static void RemoveHook(HookId id);

    // Lines are written to stderr unless a test silences them; hooks are called either way.
    static void SetEcho(bool echo);

    // The current call stack, one frame per line, demangled. `skip` drops the innermost frames.
    static std::string StackTrace(int skip = 1);
};

// Builds a message from pieces: Str("object ", name, " has ", count, " children").
template <typename... Parts>
std::string Str(const Parts&... parts) {
    std::ostringstream out;
    (out << ... << parts);
    return out.str();
}

[[noreturn]] void AssertFailed(const char* condition, std::string_view message, const char* file,
                               int line);

}  // namespace stage

// Misuse of the engine by a programmer: the message says what the caller did wrong.
#define STAGE_ASSERT(condition, ...)                                                          \
    do {                                                                                      \
        if (!(condition)) [[unlikely]]                                                        \
            ::stage::AssertFailed(#condition, ::stage::Str(__VA_ARGS__), __FILE__, __LINE__); \
    } while (false)
