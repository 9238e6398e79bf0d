#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Log.h"

// The errors the log hears while this lives (errors, exceptions and asserts; warnings are not
// errors), each distinct message kept once with the number of times it came. A strict run
// (--strict) fails when it heard any. Lines may come from any thread, as the log's hooks do.
class LoggedErrors {
public:
    LoggedErrors();
    ~LoggedErrors();
    LoggedErrors(const LoggedErrors&) = delete;
    LoggedErrors& operator=(const LoggedErrors&) = delete;

    struct Entry {
        stage::LogKind Kind;
        std::string Message;
        int64_t Count = 0;
    };
    // In the order each message first came.
    std::vector<Entry> Entries() const;
    int64_t Total() const;

    // "novels: --strict: the run logged 3 errors, 2 different ones:" and a line per message
    // with its count; nothing when none came.
    void Report(std::ostream& out) const;

private:
    struct Heard {
        std::mutex Mutex;
        std::vector<Entry> Entries;
        std::unordered_map<std::string, size_t> Index;
    };

    // Shared with the hook: the log calls a copy of its hooks outside its lock, so a line logged
    // on another thread may still arrive after this has gone.
    std::shared_ptr<Heard> _heard = std::make_shared<Heard>();
    stage::Log::HookId _hook = 0;
};
