/*
 * Keeps one locked, process-wide list of pools, which ObjectPool's constructor and destructor join
 * and leave, and empties them all on request.
 */
#include "foundation/ObjectPool.h"

#include <mutex>

namespace {

struct PoolList {
    std::mutex Lock;
    std::vector<IObjectPool*> Pools;
};

PoolList& Pools() {
    // Never destroyed: default pools are function statics that may outlive any other static.
    static PoolList* pools = new PoolList;
    return *pools;
}

}  // namespace

void ObjectPoolManager::AddPool(IObjectPool* pool) {
    std::lock_guard lock(Pools().Lock);
    Pools().Pools.push_back(pool);
}

void ObjectPoolManager::RemovePool(IObjectPool* pool) {
    std::lock_guard lock(Pools().Lock);
    std::erase(Pools().Pools, pool);
}

void ObjectPoolManager::Clear() {
    std::vector<IObjectPool*> pools;
    {
        // Only the copy is made under the lock: clearing a pool can run destructors that add or
        // remove pools, and std::mutex is not recursive.
        std::lock_guard lock(Pools().Lock);
        pools = Pools().Pools;
    }
    for (IObjectPool* pool : pools)
        pool->Clear();
}

size_t ObjectPoolManager::PoolCount() {
    std::lock_guard lock(Pools().Lock);
    return Pools().Pools.size();
}
