#pragma once

#include <coroutine>
#include <cstdint>
#include <vector>

#include "engine/core/Entity.h"
#include "engine/routine/Routine.h"

namespace stage {

class Time;
class Scheduler;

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

    // A handle names a slot; the slot's generation changes when its routine ends, so a stale
    // handle reads as not running even after the slot is reused.
    struct Slot {
        RoutineTask* Task = nullptr;
        uint32_t Generation = 1;
    };

    bool Owns(uint32_t index) const { return index < _slots.size(); }
    void Step(RoutineTask& task);
    void Finish(RoutineTask& task);
    bool IsDue(const RoutineTask& task) const;
    void DropEnded();

    const Time& _time;
    std::vector<Slot> _slots;
    std::vector<uint32_t> _freeSlots;
    std::vector<RoutineTask*> _order;    // live tasks in start order
    std::vector<RoutineTask*> _retired;  // stopped or finished, frames not yet destroyed
    bool _orderHasEnded = false;
};

}  // namespace stage
