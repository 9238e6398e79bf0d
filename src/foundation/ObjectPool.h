#pragma once

#include <algorithm>
#include <any>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <unordered_set>
#include <utility>
#include <vector>

// Hooks a pooled object may implement.
class IPoolObject {
public:
    virtual ~IPoolObject() = default;
    virtual void OnAlloc() = 0;
    virtual void OnRecycle() = 0;
};

// Counts how often an object went back to its pool.
class IVersionObject {
public:
    virtual ~IVersionObject() = default;
    virtual uint32_t GetPoolVersion() const = 0;
    virtual void SetPoolVersion(uint32_t version) = 0;
};

class PoolObject : public IPoolObject, public IVersionObject {
public:
    uint32_t GetPoolVersion() const override { return _poolVersion; }
    void SetPoolVersion(uint32_t version) override { _poolVersion = version; }
    void OnAlloc() override {}
    void OnRecycle() override {}

private:
    uint32_t _poolVersion = 0;
};

// Any pool, untyped. Objects cross this face as std::any holding a std::shared_ptr<T>.
class IObjectPool {
public:
    virtual ~IObjectPool() = default;
    virtual void Clear() = 0;
    virtual std::any AllocObject() = 0;
    virtual void RecycleObject(const std::any& object) = 0;
};

// Every pool, so that all of them can be emptied at once.
class ObjectPoolManager {
public:
    static void AddPool(IObjectPool* pool);
    // A pool that is destroyed leaves the list: the list must never point at a dead pool.
    static void RemovePool(IObjectPool* pool);
    static void Clear();
    static size_t PoolCount();
};

// A stack of free objects of class T for reuse. Objects are shared pointers: the pool keeps no
// record of what it handed out, and an object given back twice is simply stored twice.
template <typename T>
class ObjectPool : public IObjectPool {
public:
    static constexpr int InitQueueCapicity = 16;
    static constexpr bool IsPoolObj = std::is_base_of_v<IPoolObject, T>;

    ObjectPool() : _freeObjQueue(InitQueueCapicity) { ObjectPoolManager::AddPool(this); }
    ~ObjectPool() override { ObjectPoolManager::RemovePool(this); }
    ObjectPool(const ObjectPool&) = delete;
    ObjectPool& operator=(const ObjectPool&) = delete;

    static ObjectPool& Default() {
        static ObjectPool defaultPool;
        return defaultPool;
    }

    // When set, every pool of T guards its stack with a lock it never waits for: under
    // contention an allocation builds a fresh object and a recycle drops its object.
    static bool ThreadSafe() { return _threadSafe; }
    static void SetThreadSafe(bool threadSafe) { _threadSafe = threadSafe; }

    std::shared_ptr<T> Alloc() {
        std::shared_ptr<T> object;
        if (!_threadSafe) {
            object = Pop();
        } else if (std::unique_lock lock(_lock, std::try_to_lock); lock.owns_lock()) {
            object = Pop();
        }
        if (!object) object = std::make_shared<T>();
        if constexpr (IsPoolObj) static_cast<IPoolObject&>(*object).OnAlloc();
        return object;
    }

    void Recycle(std::shared_ptr<T> object) {
        if (!object) return;
        if constexpr (IsPoolObj) {
            static_cast<IPoolObject&>(*object).OnRecycle();
            if (auto* versioned = dynamic_cast<IVersionObject*>(object.get()))
                versioned->SetPoolVersion(versioned->GetPoolVersion() + 1);
        }
        if (!_threadSafe) {
            Push(std::move(object));
            return;
        }
        std::unique_lock lock(_lock, std::try_to_lock);
        if (lock.owns_lock()) Push(std::move(object));
    }

    void RecycleList(std::vector<std::shared_ptr<T>>& list) {
        for (auto& object : list)
            Recycle(object);
        list.clear();
    }

    template <typename Set>
    void RecycleSet(Set& set) {
        for (const auto& object : set)
            Recycle(object);
        set.clear();
    }

    void Clear() override {
        std::fill(_freeObjQueue.begin(), _freeObjQueue.begin() + _freeObjCnt, nullptr);
        _freeObjCnt = 0;
    }

    std::any AllocObject() override { return Alloc(); }
    void RecycleObject(const std::any& object) override {
        if (object.type() != typeid(std::shared_ptr<T>)) return;
        Recycle(std::any_cast<const std::shared_ptr<T>&>(object));
    }

    static std::shared_ptr<T> DefaultAlloc() { return Default().Alloc(); }
    static void DefaultRecycle(std::shared_ptr<T> object) { Default().Recycle(std::move(object)); }
    static void DefaultRecycleList(std::vector<std::shared_ptr<T>>& list) {
        Default().RecycleList(list);
    }
    template <typename Set>
    static void DefaultRecycleSet(Set& set) {
        Default().RecycleSet(set);
    }

    int FreeCount() const { return _freeObjCnt; }
    size_t Capacity() const { return _freeObjQueue.size(); }

private:
    std::shared_ptr<T> Pop() {
        if (_freeObjCnt < 1) return nullptr;
        --_freeObjCnt;
        return std::exchange(_freeObjQueue[size_t(_freeObjCnt)], nullptr);
    }

    void Push(std::shared_ptr<T> object) {
        if (size_t(_freeObjCnt) == _freeObjQueue.size())
            _freeObjQueue.resize(std::max<size_t>(2 * size_t(_freeObjCnt), 64));
        _freeObjQueue[size_t(_freeObjCnt)] = std::move(object);
        ++_freeObjCnt;
    }

    static inline bool _threadSafe = false;
    std::vector<std::shared_ptr<T>> _freeObjQueue;
    int32_t _freeObjCnt = 0;
    std::mutex _lock;
};

struct PoolObjectExt {
    // Gives the object back to `pool`, or to the default pool of its class when none is given.
    template <typename T>
    static void RecycleToObjectPool(std::shared_ptr<T> object, ObjectPool<T>* pool = nullptr) {
        (pool ? *pool : ObjectPool<T>::Default()).Recycle(std::move(object));
    }
};
