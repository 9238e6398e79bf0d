/*
 * Checks a pool that keeps returned objects on a stack and builds new ones when it is empty. The
 * tests cover the reuse order, the growth of the stack, the hooks and version of pooled objects,
 * and returns by list, set or untyped value. The last two cover the manager that reaches all live
 * pools and a pool shared by two threads.
 */
#include <gtest/gtest.h>

#include <thread>

#include "foundation/ObjectPool.h"

namespace {

struct PooledItem {
    int Value = 0;
};

struct Tracked : PoolObject {
    int Allocs = 0, Recycles = 0;
    void OnAlloc() override { ++Allocs; }
    void OnRecycle() override { ++Recycles; }
};

TEST(ObjectPoolTest, ReusesLastInFirstOut) {
    ObjectPool<PooledItem> pool;
    auto a = pool.Alloc();
    auto b = pool.Alloc();
    ASSERT_NE(a, b);
    pool.Recycle(a);
    pool.Recycle(b);
    // A null is ignored; were it stored, the next Alloc would give it back in place of b.
    pool.Recycle(nullptr);
    EXPECT_EQ(pool.Alloc(), b);
    EXPECT_EQ(pool.Alloc(), a);
    EXPECT_NE(pool.Alloc(), a);  // empty again: a fresh object
}

TEST(ObjectPoolTest, StackGrowsFromSixteenToSixtyFourThenDoubles) {
    ObjectPool<PooledItem> pool;
    struct Step {
        int recycled;
        size_t capacity;
    };
    // One pool is topped up step by step: 16 objects fit, the 17th raises the capacity to 64, the
    // 65th to 128 and the 129th to 256.
    for (Step step : {Step{16, 16}, Step{17, 64}, Step{64, 64}, Step{65, 128}, Step{129, 256}}) {
        while (pool.FreeCount() < step.recycled)
            pool.Recycle(std::make_shared<PooledItem>());
        EXPECT_EQ(pool.Capacity(), step.capacity) << step.recycled << " recycled";
    }
    // Clear lets go of the objects but keeps the room already reserved for them.
    pool.Clear();
    EXPECT_EQ(pool.Capacity(), 256u);
    EXPECT_EQ(pool.FreeCount(), 0);
}

TEST(ObjectPoolTest, PoolObjectsGetHooksAndVersions) {
    ObjectPool<Tracked> pool;
    auto object = pool.Alloc();
    EXPECT_EQ(object->Allocs, 1);
    pool.Recycle(object);
    pool.Recycle(object);  // given back twice: stored twice, counted twice
    EXPECT_EQ(object->Recycles, 2);
    // The version rises with each return, so a number noted before a return no longer matches
    // after it.
    EXPECT_EQ(object->GetPoolVersion(), 2u);
    EXPECT_EQ(pool.FreeCount(), 2);
    EXPECT_EQ(pool.Alloc(), object);
    EXPECT_EQ(object->Allocs, 2);
}

TEST(ObjectPoolTest, ListsAndSetsAreEmptiedAndUntypedObjectsOfOtherClassesIgnored) {
    ObjectPool<PooledItem> pool;
    std::vector<std::shared_ptr<PooledItem>> list{pool.Alloc(), pool.Alloc()};
    auto last = list.back();
    pool.RecycleList(list);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(pool.Alloc(), last);

    std::set<std::shared_ptr<PooledItem>> set{pool.Alloc()};
    pool.RecycleSet(set);
    EXPECT_TRUE(set.empty());

    // One object is free here: the list gave back two, Alloc took one, and the set took and
    // returned the other.
    int before = pool.FreeCount();
    pool.RecycleObject(std::make_shared<Tracked>());
    pool.RecycleObject(std::any(42));
    EXPECT_EQ(pool.FreeCount(), before);
    pool.RecycleObject(pool.AllocObject());
    EXPECT_EQ(pool.FreeCount(), before);
}

TEST(ObjectPoolTest, ManagerClearsEveryLivePoolAndForgetsDestroyedOnes) {
    // Other pools may already be registered, so the counts are compared with this one.
    size_t before = ObjectPoolManager::PoolCount();
    ObjectPool<PooledItem> a;
    {
        ObjectPool<PooledItem> b;
        EXPECT_EQ(ObjectPoolManager::PoolCount(), before + 2);
    }
    EXPECT_EQ(ObjectPoolManager::PoolCount(), before + 1);
    a.Recycle(a.Alloc());
    PoolObjectExt::RecycleToObjectPool(std::make_shared<PooledItem>());
    // The default pool is shared beyond this test and may hold more than the one object just
    // returned.
    EXPECT_GE(ObjectPool<PooledItem>::Default().FreeCount(), 1);
    ObjectPoolManager::Clear();
    EXPECT_EQ(a.FreeCount(), 0);
    EXPECT_EQ(ObjectPool<PooledItem>::Default().FreeCount(), 0);
}

TEST(ObjectPoolTest, ThreadSafePoolSurvivesContention) {
    // The switch is static and not tied to one pool, so it is set before the threads start and
    // reset only after both have joined.
    ObjectPool<PooledItem>::SetThreadSafe(true);
    ObjectPool<PooledItem> pool;
    auto churn = [&pool] {
        for (int i = 0; i < 20000; ++i)
            pool.Recycle(pool.Alloc());
    };
    std::thread first(churn), second(churn);
    first.join();
    second.join();
    ObjectPool<PooledItem>::SetThreadSafe(false);
    // Misses under contention build or drop objects, so the count is not fixed; the stack must
    // still hold only real objects.
    int free = pool.FreeCount();
    // The count is read before the loop because each Alloc lowers it.
    for (int i = 0; i < free; ++i)
        EXPECT_NE(pool.Alloc(), nullptr);
    EXPECT_EQ(pool.FreeCount(), 0);
}

}  // namespace
