#include "engine/core/Log.h"

#include <cxxabi.h>
#include <execinfo.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

namespace stage {

namespace {

// One added hook. A line's writer holds it (shared) while it calls the hooks, so that one removed
// meanwhile is skipped from then on, and its removal can wait for a call that is under way.
struct HookSlot {
    Log::HookId id;
    Log::Hook hook;
    bool removed = false;  // under LogState::mutex
    int running = 0;       // calls under way, on any thread; under LogState::mutex
};

struct LogState {
    std::mutex mutex;
    std::condition_variable callEnded;
    std::vector<std::shared_ptr<HookSlot>> hooks;
    Log::HookId nextId = 1;
    std::atomic<bool> echo = true;
};

LogState& State() {
    static LogState state;
    return state;
}

// Set while this thread is inside a hook, so a hook that logs does not recurse forever; and the
// hook it is inside, which may remove itself.
thread_local bool insideHook = false;
thread_local const HookSlot* runningHook = nullptr;

bool WantsStackTrace(LogKind kind) {
    return kind == LogKind::Error || kind == LogKind::Assert || kind == LogKind::Exception;
}

// Turns one backtrace_symbols line "binary(mangled+0x12) [0x...]" into "binary: demangled".
std::string Demangle(const char* symbol) {
    std::string line = symbol;
    auto open = line.find('(');
    auto plus = line.find('+', open == std::string::npos ? 0 : open);
    if (open == std::string::npos || plus == std::string::npos || plus == open + 1) return line;
    std::string mangled = line.substr(open + 1, plus - open - 1);
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(
        abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status), std::free);
    if (status != 0 || !name) return line;
    return line.substr(0, open) + ": " + name.get();
}

}  // namespace

std::string_view LogKindName(LogKind kind) {
    switch (kind) {
        case LogKind::Message:
            return "message";
        case LogKind::Warning:
            return "warning";
        case LogKind::Error:
            return "error";
        case LogKind::Assert:
            return "assert";
        case LogKind::Exception:
            return "exception";
    }
    return "unknown";
}

void Log::Message(std::string_view message) {
    Write(LogKind::Message, message);
}
void Log::Warning(std::string_view message) {
    Write(LogKind::Warning, message);
}
void Log::Error(std::string_view message) {
    Write(LogKind::Error, message);
}
void Log::Exception(std::string_view message) {
    Write(LogKind::Exception, message);
}

void Log::Write(LogKind kind, std::string_view message) {
    LogState& state = State();
    std::string stack = WantsStackTrace(kind) ? StackTrace(2) : std::string();
    if (state.echo || kind == LogKind::Assert) {
        std::fprintf(stderr, "[%.*s] %.*s\n", int(LogKindName(kind).size()),
                     LogKindName(kind).data(), int(message.size()), message.data());
    }
    if (insideHook) return;

    // The list is copied so that a hook may add or remove hooks while it runs. A hook removed
    // after the copy (here or on another thread) is skipped: once RemoveHook has returned it is
    // never called again.
    std::vector<std::shared_ptr<HookSlot>> hooks;
    {
        std::lock_guard lock(state.mutex);
        hooks = state.hooks;
    }
    insideHook = true;
    for (const std::shared_ptr<HookSlot>& slot : hooks) {
        {
            std::lock_guard lock(state.mutex);
            if (slot->removed) continue;
            ++slot->running;
        }
        runningHook = slot.get();
        try {
            slot->hook(message, stack, kind);
        } catch (...) {
            // A failing hook must not take the logging caller down with it.
        }
        runningHook = nullptr;
        {
            std::lock_guard lock(state.mutex);
            --slot->running;
        }
        state.callEnded.notify_all();
    }
    insideHook = false;
}

Log::HookId Log::AddHook(Hook hook) {
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    HookId id = state.nextId++;
    state.hooks.push_back(std::make_shared<HookSlot>(HookSlot{.id = id, .hook = std::move(hook)}));
    return id;
}

void Log::RemoveHook(HookId id) {
    LogState& state = State();
    std::unique_lock lock(state.mutex);
    auto found =
        std::find_if(state.hooks.begin(), state.hooks.end(),
                     [id](const std::shared_ptr<HookSlot>& slot) { return slot->id == id; });
    if (found == state.hooks.end()) return;
    std::shared_ptr<HookSlot> slot = *found;
    state.hooks.erase(found);
    slot->removed = true;
    // A call under way on another thread ends before the owner may free what the hook uses; a
    // hook that removes itself is not waited for (this thread is inside it).
    const int own = runningHook == slot.get() ? 1 : 0;
    state.callEnded.wait(lock, [&] { return slot->running <= own; });
}

void Log::SetEcho(bool echo) {
    State().echo = echo;
}

std::string Log::StackTrace(int skip) {
    void* frames[64];
    int count = backtrace(frames, 64);
    std::unique_ptr<char*, void (*)(void*)> symbols(backtrace_symbols(frames, count), std::free);
    std::string out;
    if (!symbols) return out;
    for (int i = skip; i < count; ++i) {
        out += Demangle(symbols.get()[i]);
        out += '\n';
    }
    return out;
}

void AssertFailed(const char* condition, std::string_view message, const char* file, int line) {
    Log::Write(LogKind::Assert, Str(message, " (", condition, " failed at ", file, ":", line, ")"));
    std::abort();
}

}  // namespace stage
