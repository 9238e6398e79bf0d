#pragma once

#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <utility>

#include "engine/core/BlockPool.h"
#include "engine/core/Entity.h"
#include "engine/core/Time.h"

namespace stage {

class Scheduler;
struct RoutineTask;

namespace detail {
// The task whose step is running on this thread; set by the scheduler around every resume.
inline thread_local RoutineTask* currentTask = nullptr;
[[noreturn]] void AwaitOutsideRoutine(const char* what);
inline RoutineTask& TaskForWait(const char* what) {
    if (!currentTask) [[unlikely]]
        AwaitOutsideRoutine(what);
    return *currentTask;
}
}  // namespace detail

enum class WaitKind : uint8_t { None, Frame, ScaledTime, RealTime };

// The scheduler's record of one started routine. It lives in the promise of the routine's
// outermost coroutine, so the routine pass touches one block of memory per routine.
struct RoutineTask {
    const Time* Clock = nullptr;
    std::coroutine_handle<> Waiting;  // the innermost coroutine, the one that awaits
    uint64_t ResumeFrame = 0;
    double ResumeTime = 0;
    WaitKind Wait = WaitKind::None;
    bool Live = false;     // started and neither finished nor stopped
    bool Running = false;  // inside a step right now
    uint32_t Slot = 0;     // its entry in the scheduler's handle table
    std::coroutine_handle<> Root;
    ObjectId Host;  // the behaviour it belongs to, for messages

    void WaitFor(std::coroutine_handle<> waiting, WaitKind kind, double resumeTime = 0) {
        Waiting = waiting;
        Wait = kind;
        ResumeFrame = Clock->FrameCount() + 1;
        ResumeTime = resumeTime;
    }
};

// A resumable routine: a C++20 coroutine that runs in steps. Creating one runs nothing;
// Behaviour::StartRoutine runs its first step at once. Inside a routine:
//
//     co_await NextFrame();     // resume at the next frame's routine pass
//     co_await Seconds(t);      // resume once t seconds of scaled time have passed
//     co_await OtherRoutine();  // run another routine to its end inside this one
//
// Every wait lasts at least until the next frame.
class [[nodiscard]] Routine {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        std::coroutine_handle<> await_suspend(Handle finished) noexcept;
        void await_resume() noexcept {}
    };

    struct promise_type {
        RoutineTask Task;  // used when this is the outermost coroutine of a started routine
        std::coroutine_handle<> Continuation;
        std::exception_ptr Error;

        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { Error = std::current_exception(); }

        // Frames come from the block pool, so a steady stream of routines allocates nothing
        // once warmed up, and the frames of routines started together sit together.
        static void* operator new(std::size_t size) { return BlockPool::Allocate(size); }
        static void operator delete(void* frame, std::size_t size) { BlockPool::Free(frame, size); }
    };

    Routine() = default;
    Routine(Routine&& other) noexcept : _handle(std::exchange(other._handle, {})) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            Reset();
            _handle = std::exchange(other._handle, {});
        }
        return *this;
    }
    ~Routine() { Reset(); }

    bool Valid() const { return bool(_handle); }
    bool Done() const { return !_handle || _handle.done(); }

    // Awaiting a routine runs it inside the awaiting one: its first step runs at once, and when
    // it ends the awaiting routine goes on within the same step. An exception it ends with is
    // thrown again in the awaiting routine.
    struct NestedAwaiter {
        Handle Child;
        bool await_ready() const noexcept { return !Child || Child.done(); }
        std::coroutine_handle<> await_suspend(std::coroutine_handle<> parent) noexcept {
            Child.promise().Continuation = parent;
            return Child;
        }
        void await_resume() const {
            if (Child && Child.promise().Error) std::rethrow_exception(Child.promise().Error);
        }
    };
    NestedAwaiter operator co_await() const& noexcept { return {_handle}; }
    NestedAwaiter operator co_await() const&& noexcept { return {_handle}; }

    // Hands the frame over to the scheduler.
    Handle Release() { return std::exchange(_handle, {}); }

private:
    explicit Routine(Handle handle) : _handle(handle) {}
    void Reset() {
        if (_handle) _handle.destroy();
        _handle = {};
    }

    Handle _handle;
};

// Waits until the next frame's routine pass.
struct NextFrame {
    NextFrame() = default;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting) const {
        detail::TaskForWait("NextFrame()").WaitFor(waiting, WaitKind::Frame);
    }
    void await_resume() const noexcept {}
};

// Waits for seconds of scaled time, at least until the next frame.
struct Seconds {
    explicit Seconds(double seconds) : Duration(seconds) {}
    double Duration;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting) const {
        RoutineTask& task = detail::TaskForWait("Seconds()");
        task.WaitFor(waiting, WaitKind::ScaledTime, task.Clock->TimeExact() + Duration);
    }
    void await_resume() const noexcept {}
};

// Waits for seconds of real time (unaffected by the time scale), at least until the next frame.
struct RealSeconds {
    explicit RealSeconds(double seconds) : Duration(seconds) {}
    double Duration;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting) const {
        RoutineTask& task = detail::TaskForWait("RealSeconds()");
        task.WaitFor(waiting, WaitKind::RealTime, task.Clock->RealtimeExact() + Duration);
    }
    void await_resume() const noexcept {}
};

}  // namespace stage
