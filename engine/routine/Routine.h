#pragma once

#include <coroutine>
#include <cstddef>
#include <exception>
#include <utility>

namespace stage {

class Scheduler;
struct RoutineTask;

namespace detail {
void* AllocateFrame(std::size_t size);
void FreeFrame(void* frame, std::size_t size);
// The task whose step is running on this thread; set by the scheduler around every resume.
RoutineTask* CurrentTask();
}  // namespace detail

// A resumable routine: a C++20 coroutine that runs in steps. Creating one runs nothing;
// Behaviour::StartRoutine runs its first step at once. Inside a routine:
//   co_await NextFrame();      resume at the next frame's routine pass
//   co_await Seconds(t);       resume once t seconds of scaled time have passed (at least one
//   frame) co_await OtherRoutine();   run another routine to its end inside this one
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
        std::coroutine_handle<> Continuation;
        std::exception_ptr Error;

        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { Error = std::current_exception(); }

        // Frames come from size-class free lists, so a steady stream of routines allocates
        // nothing once warmed up.
        static void* operator new(std::size_t size) { return detail::AllocateFrame(size); }
        static void operator delete(void* frame, std::size_t size) {
            detail::FreeFrame(frame, size);
        }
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
    void await_suspend(std::coroutine_handle<> waiting) const;
    void await_resume() const noexcept {}
};

// Waits for seconds of scaled time, at least until the next frame.
struct Seconds {
    explicit Seconds(double seconds) : Duration(seconds) {}
    double Duration;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting) const;
    void await_resume() const noexcept {}
};

// Waits for seconds of real time (unaffected by the time scale), at least until the next frame.
struct RealSeconds {
    explicit RealSeconds(double seconds) : Duration(seconds) {}
    double Duration;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting) const;
    void await_resume() const noexcept {}
};

}  // namespace stage
