#include "engine/routine/Scheduler.h"

#include <cstdlib>

#include "engine/core/Entity.h"
#include "engine/core/Guarded.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace stage {

namespace detail {

void AwaitOutsideRoutine(const char* what) {
    AssertFailed("currentTask",
                 Str("co_await ", what,
                     " outside a started routine: start the routine with Behaviour::StartRoutine"),
                 __FILE__, __LINE__);
}

}  // namespace detail

std::coroutine_handle<> Routine::FinalAwaiter::await_suspend(Handle finished) noexcept {
    if (auto parent = finished.promise().Continuation) return parent;
    return std::noop_coroutine();
}

bool RoutineHandle::IsRunning() const {
    if (!_scheduler || !_scheduler->Owns(_index)) return false;
    const Scheduler::Slot& slot = _scheduler->_slots[_index];
    return slot.Generation == _generation && slot.Task && slot.Task->Live;
}

void RoutineHandle::Stop() const {
    if (_scheduler) _scheduler->Stop(*this);
}

Scheduler::~Scheduler() {
    StopAll();
    Reclaim();
}

RoutineHandle Scheduler::Start(Routine routine, ObjectId host) {
    Routine::Handle root = routine.Release();
    STAGE_ASSERT(root, "StartRoutine was given an empty routine (moved from, or default-made)");

    uint32_t index;
    if (!_freeSlots.empty()) {
        index = _freeSlots.back();
        _freeSlots.pop_back();
    } else {
        index = uint32_t(_slots.size());
        _slots.push_back({});
    }
    RoutineTask& task = root.promise().Task;
    task.Clock = &_time;
    task.Slot = index;
    task.Root = root;
    task.Waiting = root;
    task.Host = host;
    task.Wait = WaitKind::None;
    task.Live = true;
    _slots[index].Task = &task;
    RoutineHandle handle(this, index, _slots[index].Generation);
    _order.push_back(&task);
    Step(task);
    return handle;
}

void Scheduler::Stop(RoutineHandle handle) {
    if (!handle.IsRunning()) return;
    Finish(*_slots[handle._index].Task);
}

void Scheduler::StopAll() {
    for (RoutineTask* task : _order)
        if (task->Live) Finish(*task);
}

bool Scheduler::IsDue(const RoutineTask& task) const {
    switch (task.Wait) {
        case WaitKind::None:
        case WaitKind::Frame:
            return true;
        case WaitKind::ScaledTime:
            return _time.TimeExact() >= task.ResumeTime;
        case WaitKind::RealTime:
            return _time.RealtimeExact() >= task.ResumeTime;
    }
    return true;
}

void Scheduler::ResumeDue() {
    // Routines started during this pass have run their first step already and wait at least a
    // frame, so only those present at the start are visited.
    size_t count = _order.size();
    uint64_t frame = _time.FrameCount();
    for (size_t i = 0; i < count; ++i) {
        RoutineTask& task = *_order[i];
        if (task.ResumeFrame > frame || !task.Live || task.Running) continue;
        if (IsDue(task)) Step(task);
    }
    DropEnded();
}

void Scheduler::DropEnded() {
    // Ended tasks are still readable here: their frames are destroyed only after this, in
    // Reclaim.
    if (!_orderHasEnded) return;
    std::erase_if(_order, [](const RoutineTask* task) { return !task->Live; });
    _orderHasEnded = false;
}

void Scheduler::Step(RoutineTask& task) {
    RoutineTask* previous = detail::currentTask;
    detail::currentTask = &task;
    task.Running = true;
    task.Waiting.resume();
    task.Running = false;
    detail::currentTask = previous;

    // A routine that throws after its host destroyed itself has been stopped by then; what it
    // threw is still reported.
    bool ended = task.Root.done();
    if (ended) {
        auto root = Routine::Handle::from_address(task.Root.address());
        if (std::exception_ptr error = root.promise().Error) {
            Entity* host = Entity::Resolve(task.Host);
            ReportGameCodeException(host, host ? "a routine" : "a routine of a destroyed behaviour",
                                    error);
        }
    }
    if (!task.Live) return;  // stopped from inside its own step
    if (ended) Finish(task);
}

void Scheduler::Finish(RoutineTask& task) {
    task.Live = false;
    Slot& slot = _slots[task.Slot];
    slot.Task = nullptr;
    if (++slot.Generation == 0) slot.Generation = 1;
    _freeSlots.push_back(task.Slot);
    _retired.push_back(&task);
    _orderHasEnded = true;
}

void Scheduler::Reclaim() {
    // Destroying a frame runs destructors of its locals, which may stop other routines; those
    // land in _retired again and are handled by the same loop. A routine still inside its own
    // step (reclaim called from within a routine) waits for the next reclaim.
    size_t kept = 0;
    while (_retired.size() > kept) {
        DropEnded();  // before any frame goes, so the order list never points into a freed one
        RoutineTask* task = _retired.back();
        _retired.pop_back();
        if (task->Running) {
            _retired.insert(_retired.begin(), task);
            ++kept;
            continue;
        }
        std::coroutine_handle<> root = std::exchange(task->Root, {});
        if (root) root.destroy();
    }
    DropEnded();  // a routine still running itself may have been dropped above
}

size_t Scheduler::LiveCount() const {
    size_t count = 0;
    for (const RoutineTask* task : _order)
        count += task->Live;
    return count;
}

}  // namespace stage
