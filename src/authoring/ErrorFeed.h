#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"

// The errors logged while a session plays (errors, exceptions and failed assertions, each with
// its message as logged: a data error names its file and JSON pointer, an exception the call,
// the behaviour and the object), gathered for the author's error strip (UIErrorStrip). The
// session adds it before the start scene is built, so that errors of the boot are kept too.
// Lines may be logged from any thread; they are handed over on the scene's.
class ErrorFeed : public stage::System {
public:
    explicit ErrorFeed(stage::Scene& scene);
    ~ErrorFeed() override;
    ErrorFeed(const ErrorFeed&) = delete;
    ErrorFeed& operator=(const ErrorFeed&) = delete;

    static ErrorFeed* Of(stage::Scene& scene);

    // Whether errors came since the last Take: one atomic read, so an idle frame costs nothing.
    bool HasNew() const { return _gathered->HasNew.load(std::memory_order_acquire); }
    // Appends the errors logged since the last call to `into`, oldest first.
    void Take(std::vector<std::string>& into);

    void OnPhase(stage::FramePhase) override {}

private:
    struct Gathered {
        std::mutex Mutex;
        std::vector<std::string> New;
        std::atomic<bool> HasNew = false;
    };
    // Shared with the hook: the log calls a copy of its hooks outside its lock, so a line
    // logged on another thread may still arrive after the feed has gone.
    std::shared_ptr<Gathered> _gathered = std::make_shared<Gathered>();
    stage::Log::HookId _hook = 0;
};
