#pragma once

#include <coroutine>
#include <cstdint>
#include <deque>
#include <vector>

#include "engine/core/Entity.h"
#include "engine/routine/Routine.h"

namespace stage {

class Time;
class Scheduler;

enum class WaitKind : uint8_t { None, Frame, ScaledTime, RealTime };

// One running routine: the outermost coroutine, the innermost one that is waiting, and what it
// waits for. Tasks live in stable storage and are recycled; a generation tells a stale handle.
struct RoutineTask {
    Scheduler* Owner = nullptr;
    Routine::Handle Root;
    std::coroutine_handle<> Waiting;
    ObjectId Host;
    uint32_t Generation = 1;
    WaitKind Wait = WaitKind::None;
    uint64_t ResumeFrame = 0;
    double ResumeTime = 0;
    bool Live = false;     // started and neither finished nor stopped
    bool Running = false;  // inside a step right now
};

// A handle to a started routine. Stopping a routine that already ended does nothing.
class RoutineHandle {
public:
    RoutineHandle() = default;
    RoutineHandle(Scheduler* scheduler, uint32_t index, uint32_t generation)
        : _scheduler(scheduler), _index(index), _generation(generation) {}

    bool IsRunning() const;
    void Stop() const;
    explicit operator bool() const { return IsRunning(); }
    bool operator==(const RoutineHandle&) const = default;

private:
    friend class Scheduler;

    Scheduler* _scheduler = nullptr;
    uint32_t _index = 0;
    uint32_t _generation = 0;
};

// Runs the routines of one scene. Each frame's routine pass resumes, in the order they were
// started, the routines whose wait has ended. A stopped routine's frame is destroyed at the
// frame's reclaim point, never inside its own step.
class Scheduler {
public:
    explicit Scheduler(const Time& time) : _time(time) {}
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // Runs the routine's first step now. `host` is the behaviour whose life bounds the routine.
    RoutineHandle Start(Routine routine, ObjectId host);
    void Stop(RoutineHandle handle);
    void ResumeDue();
    // Destroys the frames of routines that ended; called at the frame's safe point.
    void Reclaim();
    void StopAll();

    size_t LiveCount() const;
    const Time& GetTime() const { return _time; }

private:
    friend class RoutineHandle;
    friend struct NextFrame;
    friend struct Seconds;
    friend struct RealSeconds;

    void Step(uint32_t index);
    void Finish(uint32_t index);
    bool IsDue(const RoutineTask& task) const;

    const Time& _time;
    std::deque<RoutineTask> _tasks;
    std::vector<uint32_t> _free;
    std::vector<uint32_t> _order;    // live tasks in start order, compacted after each pass
    std::vector<uint32_t> _retired;  // stopped or finished, frames not yet destroyed
};

}  // namespace stage
