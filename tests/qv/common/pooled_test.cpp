#include "qv/common/pooled.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "qv/common/shared.h"
#include "qv/common/sharedptr.h"

using namespace qv::common;

namespace {

// A counted object that records its destruction.
class PooledCounted final : public Shared<PooledCounted> {
public:
    explicit PooledCounted(int* destroyed) : myDestroyed(destroyed) {}
    int AddRef() override { return myCount.fetch_add(1, std::memory_order_relaxed) + 1; }
    int Release() override { return myCount.fetch_sub(1, std::memory_order_acq_rel) - 1; }
    void Destroy() override
    {
        ++*myDestroyed;
        delete this;
    }
    int GetCount() const { return myCount.load(); }

private:
    std::atomic<int> myCount{1};
    int* myDestroyed;
};

struct LifoBlock : Pooled<LifoBlock> {
    char bytes[40];
};
struct RaceBlock : Pooled<RaceBlock> {
    int value;
};
struct PoisonBlock : Pooled<PoisonBlock> {
    int value;
};

} // namespace

TEST(SharedPtr, AdoptShareAssignAndOrder)
{
    int destroyed = 0;
    PooledCounted* object = new PooledCounted(&destroyed);
    {
        SharedPtr<PooledCounted> first = SharedPtr<PooledCounted>::Adopt(object);
        EXPECT_EQ(object->GetCount(), 1);
        SharedPtr<PooledCounted> second = first;
        EXPECT_EQ(object->GetCount(), 2);
        second = first;  // same object
        first = first;   // itself
        EXPECT_EQ(object->GetCount(), 2);
        SharedPtr<PooledCounted> shared(object);  // from a pointer: shares
        EXPECT_EQ(object->GetCount(), 3);
        shared.Reset();
        EXPECT_EQ(object->GetCount(), 2);
        EXPECT_TRUE(first == second);
        PooledCounted* other = new PooledCounted(&destroyed);
        SharedPtr<PooledCounted> third = SharedPtr<PooledCounted>::Adopt(other);
        EXPECT_EQ(third < first, other < object);
        EXPECT_TRUE(third != first);
        third = first;  // the other object goes
        EXPECT_EQ(destroyed, 1);
        EXPECT_EQ(object->GetCount(), 3);
    }
    EXPECT_EQ(destroyed, 2);  // each destroyed exactly once
}

TEST(SharedPtr, EightThreadsCopyingEndAtOne)
{
    int destroyed = 0;
    SharedPtr<PooledCounted> root = SharedPtr<PooledCounted>::Adopt(new PooledCounted(&destroyed));
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&root] {
            for (int i = 0; i < 125000; ++i) {
                SharedPtr<PooledCounted> copy = root;
                SharedPtr<PooledCounted> another;
                another = copy;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(root->GetCount(), 1);
    EXPECT_EQ(destroyed, 0);
    root.Reset();
    EXPECT_EQ(destroyed, 1);
}

TEST(Pooled, ReuseIsLastInFirstOut)
{
    LifoBlock* a = new LifoBlock;
    LifoBlock* b = new LifoBlock;
    LifoBlock* c = new LifoBlock;
    int before = Pooled<LifoBlock>::GetFreeCount();
    delete a;
    delete b;
    delete c;
    EXPECT_EQ(Pooled<LifoBlock>::GetFreeCount(), before + 3);
    LifoBlock* first = new LifoBlock;
    LifoBlock* second = new LifoBlock;
    LifoBlock* third = new LifoBlock;
    EXPECT_EQ(first, c);
    EXPECT_EQ(second, b);
    EXPECT_EQ(third, a);
    LifoBlock* fourth = new LifoBlock;  // from the heap
    EXPECT_TRUE(fourth != a && fourth != b && fourth != c);
    for (LifoBlock* block : {first, second, third, fourth})
        delete block;
    EXPECT_EQ(Pooled<LifoBlock>::GetFreeCount(), before + 4);  // never shrinks
}

TEST(Pooled, RacingThreadsCreateOnePool)
{
    ASSERT_EQ(Pooled<RaceBlock>::GetCreationCount(), 0);
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    std::vector<RaceBlock*> blocks(8);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            while (!go.load())
                std::this_thread::yield();
            blocks[static_cast<size_t>(t)] = new RaceBlock;
            blocks[static_cast<size_t>(t)]->value = t;
        });
    }
    go = true;
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(Pooled<RaceBlock>::GetCreationCount(), 1);
    for (RaceBlock* block : blocks)
        delete block;
    EXPECT_EQ(Pooled<RaceBlock>::GetFreeCount(), 8);
}

#if defined(__SANITIZE_ADDRESS__)
TEST(PooledDeathTest, FreedBlocksArePoisoned)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    PoisonBlock* block = new PoisonBlock;
    block->value = 1;
    delete block;
    EXPECT_DEATH(static_cast<void>(*static_cast<volatile int*>(&block->value)), "use-after-poison");
    PoisonBlock* again = new PoisonBlock;  // unpoisoned on reuse
    EXPECT_EQ(again, block);
    again->value = 2;
    delete again;
}
#endif
