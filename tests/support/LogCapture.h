#pragma once

#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Log.h"

namespace testsupport {

// The log's lines written while it lives, kept off stderr meanwhile (captures may nest: the echo
// comes back when the last one goes). Lines may arrive from any thread, as the log's hooks do.
//
// Declare it before the world whose last words it should hear: members and locals go in the
// reverse order of their declaration.
class LogCapture {
public:
    struct Line {
        stage::LogKind Kind;
        std::string Message;
    };

    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<Line> Lines() const;
    // The messages of the given kinds (of every kind without an argument), in order.
    std::vector<std::string> Messages() const;
    std::vector<std::string> Messages(std::initializer_list<stage::LogKind> kinds) const;
    std::vector<std::string> Errors() const { return Messages({stage::LogKind::Error}); }

    int Count(stage::LogKind kind) const;
    // Lines that hold `text`, of any kind or of one.
    int Mentioning(std::string_view text) const;
    int Mentioning(stage::LogKind kind, std::string_view text) const;

    // Every line as "[kind] message", one per line: for a failure message.
    std::string All() const;
    void Clear();

private:
    struct Captured {
        std::mutex Mutex;
        std::vector<Line> Lines;
    };

    // Shared with the hook: the log calls a copy of its hooks outside its lock, so a line
    // logged on another thread may still arrive after the capture has gone.
    std::shared_ptr<Captured> _captured = std::make_shared<Captured>();
    stage::Log::HookId _hook = 0;
};

}  // namespace testsupport
