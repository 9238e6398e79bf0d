#include "engine/routine/Scheduler.h"

#include <array>
#include <cstdlib>
#include <new>

#include "engine/core/Entity.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace stage {

namespace detail {

namespace {

thread_local RoutineTask* currentTask = nullptr;

// Coroutine frames are recycled per size class of 64 bytes up to 4 KiB. Sanitizer builds skip
// the pool so that a use after free is still caught.
constexpr std::size_t kClassSize = 64;
constexpr std::size_t kClassCount = 64;

struct PooledFrame {
    PooledFrame* Next;
};

struct FramePool {
    std::array<PooledFrame*, kClassCount> Lists{};
    ~FramePool() {
        for (PooledFrame* head : Lists) {
            while (head) {
                PooledFrame* next = head->Next;
                ::operator delete(head);
                head = next;
            }
        }
    }
};

thread_local FramePool framePool;

}  // namespace

void* AllocateFrame(std::size_t size) {
#ifndef STAGE_SANITIZE
    std::size_t sizeClass = (size + kClassSize - 1) / kClassSize;
    if (sizeClass < kClassCount) {
        if (PooledFrame* frame = framePool.Lists[sizeClass]) {
            framePool.Lists[sizeClass] = frame->Next;
            return frame;
        }
        return ::operator new(sizeClass* kClassSize);
    }
#endif
    return ::operator new(size);
}

void FreeFrame(void* frame, std::size_t size) {
#ifndef STAGE_SANITIZE
    std::size_t sizeClass = (size + kClassSize - 1) / kClassSize;
    if (sizeClass < kClassCount) {
        auto* node = static_cast<PooledFrame*>(frame);
        node->Next = framePool.Lists[sizeClass];
        framePool.Lists[sizeClass] = node;
        return;
    }
#endif
    ::operator delete(frame, size);
}

RoutineTask* CurrentTask() {
    return currentTask;
}

}  // namespace detail

std::coroutine_handle<> Routine::FinalAwaiter::await_suspend(Handle finished) noexcept {
    if (auto parent = finished.promise().Continuation) return parent;
    return std::noop_coroutine();
}

namespace {

RoutineTask& TaskForWait(const char* what) {
    RoutineTask* task = detail::CurrentTask();
    STAGE_ASSERT(task, "co_await ", what,
                 " outside a started routine: start the routine with Behaviour::StartRoutine");
    return *task;
}

}  // namespace

void NextFrame::await_suspend(std::coroutine_handle<> waiting) const {
    RoutineTask& task = TaskForWait("NextFrame()");
    task.Waiting = waiting;
    task.Wait = WaitKind::Frame;
    task.ResumeFrame = task.Owner->_time.FrameCount() + 1;
}

void Seconds::await_suspend(std::coroutine_handle<> waiting) const {
    RoutineTask& task = TaskForWait("Seconds()");
    task.Waiting = waiting;
    task.Wait = WaitKind::ScaledTime;
    task.ResumeFrame = task.Owner->_time.FrameCount() + 1;
    task.ResumeTime = task.Owner->_time.TimeExact() + Duration;
}

void RealSeconds::await_suspend(std::coroutine_handle<> waiting) const {
    RoutineTask& task = TaskForWait("RealSeconds()");
    task.Waiting = waiting;
    task.Wait = WaitKind::RealTime;
    task.ResumeFrame = task.Owner->_time.FrameCount() + 1;
    task.ResumeTime = task.Owner->_time.RealtimeExact() + Duration;
}

bool RoutineHandle::IsRunning() const {
    if (!_scheduler || _index >= _scheduler->_tasks.size()) return false;
    const RoutineTask& task = _scheduler->_tasks[_index];
    return task.Generation == _generation && task.Live;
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
    if (!_free.empty()) {
        index = _free.back();
        _free.pop_back();
    } else {
        index = uint32_t(_tasks.size());
        _tasks.emplace_back();
    }
    RoutineTask& task = _tasks[index];
    task.Owner = this;
    task.Root = root;
    task.Waiting = root;
    task.Host = host;
    task.Wait = WaitKind::None;
    task.Live = true;
    RoutineHandle handle(this, index, task.Generation);
    _order.push_back(index);
    Step(index);
    return handle;
}

void Scheduler::Stop(RoutineHandle handle) {
    if (!handle.IsRunning()) return;
    Finish(handle._index);
}

void Scheduler::StopAll() {
    for (uint32_t index : _order)
        if (_tasks[index].Live) Finish(index);
}

bool Scheduler::IsDue(const RoutineTask& task) const {
    if (_time.FrameCount() < task.ResumeFrame) return false;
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
    for (size_t i = 0; i < count; ++i) {
        uint32_t index = _order[i];
        RoutineTask& task = _tasks[index];
        if (task.Live && !task.Running && IsDue(task)) Step(index);
    }
    std::erase_if(_order, [this](uint32_t index) { return !_tasks[index].Live; });
}

void Scheduler::Step(uint32_t index) {
    RoutineTask* previous = detail::currentTask;
    RoutineTask* task = &_tasks[index];
    detail::currentTask = task;
    task->Running = true;
    task->Wait = WaitKind::None;
    task->Waiting.resume();
    // std::deque keeps element addresses stable while tasks are added at the back.
    task->Running = false;
    detail::currentTask = previous;

    if (!task->Live) return;  // stopped from inside its own step
    if (task->Root.done()) {
        if (auto error = task->Root.promise().Error) {
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                Log::Exception(Str("A routine ended with an exception: ", e.what()));
            } catch (...) {
                Log::Exception("A routine ended with an exception that is not a std::exception");
            }
        }
        Finish(index);
    }
}

void Scheduler::Finish(uint32_t index) {
    RoutineTask& task = _tasks[index];
    task.Live = false;
    if (++task.Generation == 0) task.Generation = 1;
    _retired.push_back(index);
}

void Scheduler::Reclaim() {
    // Destroying a frame runs destructors of its locals, which may stop other routines; those
    // land in _retired again and are handled by the same loop. A routine still inside its own
    // step (reclaim called from within a routine) waits for the next reclaim.
    size_t kept = 0;
    while (_retired.size() > kept) {
        uint32_t index = _retired.back();
        _retired.pop_back();
        RoutineTask& task = _tasks[index];
        if (task.Running) {
            _retired.insert(_retired.begin(), index);
            ++kept;
            continue;
        }
        Routine::Handle root = std::exchange(task.Root, {});
        task.Waiting = {};
        task.Host = {};
        _free.push_back(index);
        if (root) root.destroy();
    }
}

size_t Scheduler::LiveCount() const {
    size_t count = 0;
    for (uint32_t index : _order)
        count += _tasks[index].Live;
    return count;
}

}  // namespace stage
