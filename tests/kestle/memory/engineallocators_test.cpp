#include "kestle/memory/engineallocators.h"

#include "kestle/memory/freepagepool.h"
#include "kestle/memory/memalloc.h"
#include "kestle/memory/poolbase.h"
#include "kestle/thread/threadlocal.h"

#include <gtest/gtest.h>

#include <Judy.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace M = System::Memory;

TEST(EngineAllocators, ModeZeroSetUpAsSelectAllocatorReadsIt) {
    ASSERT_NE(M::DefaultHeap, nullptr);
    EXPECT_EQ(M::DefaultHeap, Kestle::GetDefaultAllocator());
    EXPECT_EQ(M::Allocators::GetInterfaceOverhead(), 0u);
    struct Case {
        uint32_t bytes;
        size_t alignment;
    } cases[] = {{4, 4}, {8, 8}, {12, 4}, {16, 16}, {24, 8}, {44, 4}, {48, 16}, {56, 8}, {64, 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        auto* pool = static_cast<Kestle::PoolBase*>(M::SmallPools[c.bytes / 4 - 1]);
        ASSERT_NE(pool, nullptr);
        EXPECT_EQ(pool->BlockSize(), c.bytes);
        EXPECT_EQ(pool->GetAlignment(), c.alignment);
    }
    Kestle::Allocator* heaps[] = {M::DirectHeap, M::LargeBlockHeap, M::ObjectHeap, M::ReserveHeap, M::LoadHeap};
    std::set<Kestle::Allocator*> distinct;
    for (Kestle::Allocator* h : heaps) {
        ASSERT_NE(h, nullptr);
        EXPECT_STREQ(h->GetVersion(), "2.83");
        distinct.insert(h);
    }
    EXPECT_EQ(distinct.size(), 5u);
    ASSERT_NE(M::PageAllocator, nullptr);
    EXPECT_EQ(M::GetLoadHeap(), M::LoadHeap);
    EXPECT_EQ(M::GetDirectHeap(), M::DirectHeap);
    // The allocator objects themselves live in the framework heap and the default heap.
    EXPECT_EQ(Kestle::FindAllocator(M::LoadHeap), Kestle::GetDefaultAllocator());
    EXPECT_EQ(Kestle::FindAllocator(M::SmallPools[0]), M::DefaultHeap);
}

TEST(EngineAllocators, EveryModeBuildsAndReleasesBackToTheFrameworkAlone) {
    Kestle::Allocator* framework = Kestle::GetDefaultAllocator();
    M::ReleaseAllocators();
    EXPECT_EQ(M::DefaultHeap, nullptr);
    EXPECT_EQ(M::LoadHeap, nullptr);
    EXPECT_EQ(M::SmallPools[3], nullptr);
    Kestle::AllocatorMap* map = Kestle::GetAllocatorMap();
    const size_t baseline = map->TotalSystemBytes();
    const size_t frameworkBaseline = framework->SystemBytes();
    const uint32_t tableBaseline = map->PageTableCount();
    struct Case {
        uint32_t mode;
        const char* version;
    } cases[] = {{0, nullptr}, {1, "2.83"}, {2, "2.72"}, {7, "2.72"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        M::Allocators::Create(c.mode);
        ASSERT_NE(M::DefaultHeap, nullptr);
        if (c.version) {
            EXPECT_NE(M::DefaultHeap, framework);
            EXPECT_STREQ(M::DefaultHeap->GetVersion(), c.version);
        } else {
            EXPECT_EQ(M::DefaultHeap, framework);
        }
        // Blocks from every engine allocator, left allocated: release takes them back.
        Kestle::Allocator* all[] = {M::DefaultHeap, M::DirectHeap, M::LargeBlockHeap, M::ObjectHeap,
                                    M::ReserveHeap, M::LoadHeap, M::PageAllocator, M::SmallPools[5]};
        for (Kestle::Allocator* a : all) {
            void* p = M::AllocateBlock(a == M::SmallPools[5] ? 24 : 5000, a);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(Kestle::FindAllocator(p), a == M::SmallPools[5] ? a : M::SelectFor(5000, M::kDefaultAlignment, a));
        }
        Kestle::FreePagePool* user = M::Allocators::UserPoolAllocator(20, M::kDefaultAlignment, "user");
        ASSERT_NE(user, nullptr);
        EXPECT_EQ(user->GetAlignment(), 4u);
        EXPECT_EQ(M::Allocators::GetUserPool(M::Allocators::GetUserPoolCount() - 1), user);
        ASSERT_NE(user->Allocate(20), nullptr);
        M::ReleaseAllocators();
        EXPECT_EQ(M::Allocators::GetUserPoolCount(), 0u);
        EXPECT_EQ(Kestle::GetDefaultAllocator(), framework);
        // Back to the framework alone: beyond the baseline only the framework heap (home
        // of the allocator objects) and the map's page tables for new ranges may grow.
        EXPECT_EQ(map->TotalSystemBytes() - baseline, framework->SystemBytes() - frameworkBaseline +
                                                          (map->PageTableCount() - tableBaseline) * 4096);
    }
    M::Allocators::Create(0);
}

TEST(EngineAllocators, ProfilingScopesOnlyInModeTwo) {
    struct ScopeLayer : Kestle::MemoryInterface {
        ScopeLayer() { InsertAbove(Kestle::GetMemoryInterface()); }
        ~ScopeLayer() override { Remove(); }
        void PushScope(const char* name) override { names.push_back(name); }
        void PopScope() override { ++pops; }
        std::vector<std::string> names;
        int pops = 0;
    };
    M::ReleaseAllocators();
    {
        ScopeLayer layer;
        M::Allocators::Create(0);
        EXPECT_TRUE(layer.names.empty());
        M::ReleaseAllocators();
        M::SetProfilingMode(M::kProfileScopes);
        M::Allocators::Create(0);
        M::Allocators::UserPoolAllocator(8, 8, "x");
        M::SetProfilingMode(0);
        const std::vector<std::string> expected = {"::System::Memory::Allocators", "DefaultPool",
                                                   "::System::Memory::Allocators::UserPoolAllocator"};
        EXPECT_EQ(layer.names, expected);
        EXPECT_EQ(layer.pops, 3);
    }
}

TEST(EngineAllocators, LoadPairTrimsTheLoadHeap) {
    M::BeginLoad();
    EXPECT_TRUE(M::IsLoadInProgress());
    void* p = M::AllocateBlock(200000, M::LoadHeap);
    ASSERT_NE(p, nullptr);
    M::FreeBlock(p);
    M::EndLoad();
    EXPECT_FALSE(M::IsLoadInProgress());
}

TEST(JudyHooks, NodeAndSmallBlocksFollowTheThreadsAllocator) {
    if (!M::JudyPool)
        M::CreateJudyPool();
    ASSERT_NE(M::JudyPool, nullptr);
    EXPECT_TRUE(System::ThreadLocal::IsReserved(M::kJudyAllocatorWord));
    EXPECT_EQ(M::JudyPool->BlockSize(), 256u);
    EXPECT_EQ(M::JudyPool->GetAlignment(), 8u);
    struct Case {
        Kestle::Allocator* thread;
        unsigned long words;
        Kestle::Allocator* owner;
    } cases[] = {
        {nullptr, 32, M::JudyPool},
        {M::DefaultHeap, 32, M::JudyPool},
        {M::LoadHeap, 32, M::LoadHeap},
        {nullptr, 8, M::SmallPools[15]},
        {M::LoadHeap, 8, M::SmallPools[15]},
        {M::DirectHeap, 8, M::DirectHeap}, // pool-less
        {M::LoadHeap, 1, M::SmallPools[1]},
        {nullptr, 20, M::DefaultHeap},
        {nullptr, 2048, M::PageAllocator}, // 16 KB: page-shaped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.words << " words");
        EXPECT_EQ(M::SetThreadJudyAllocator(c.thread), c.thread);
        EXPECT_EQ(M::GetThreadJudyAllocator(), c.thread);
        const unsigned long block = JudyMalloc(c.words);
        ASSERT_NE(block, 0u);
        EXPECT_EQ(block % 8, 0u);
        EXPECT_EQ(Kestle::FindAllocator(reinterpret_cast<void*>(block)), c.owner);
        std::memset(reinterpret_cast<void*>(block), 0xA5, c.words * 8);
        JudyFree(reinterpret_cast<void*>(block), c.words);
    }
    // The setting belongs to the calling thread alone.
    M::SetThreadJudyAllocator(M::LoadHeap);
    Kestle::Allocator* seen = M::LoadHeap;
    Kestle::Allocator* owner = nullptr;
    std::thread other([&] {
        seen = M::GetThreadJudyAllocator();
        const Word_t block = JudyMalloc(32);
        owner = Kestle::FindAllocator(reinterpret_cast<void*>(block));
        JudyFree(reinterpret_cast<void*>(block), 32);
    });
    other.join();
    EXPECT_EQ(seen, nullptr);
    EXPECT_EQ(owner, M::JudyPool);
    M::ResetThreadJudyAllocator();
    EXPECT_EQ(M::GetThreadJudyAllocator(), nullptr);
    EXPECT_EQ(JudyMalloc(0), 0u);
    JudyFree(nullptr, 4);
}

// Records what passes the memory interface while Judy arrays work: the library must
// call our hooks, not its own malloc.
class JudyProbe : public Kestle::MemoryInterface {
public:
    JudyProbe() { InsertAbove(Kestle::GetMemoryInterface()); }
    ~JudyProbe() override { Remove(); }
    void* AllocateAligned(uint32_t kind, size_t size, size_t alignment, Kestle::Allocator* allocator, void* reserved,
                          const char* tag, const char* type, uint32_t line, const char* file) override {
        void* p = Below()->AllocateAligned(kind, size, alignment, allocator, reserved, tag, type, line, file);
        if (p && type && std::strcmp(type, "Judy") == 0) {
            std::lock_guard<std::mutex> hold(lock);
            ++allocations;
            live.insert(p);
            owners.insert(Kestle::FindAllocator(p));
            if (size == M::kJudyNodeWords * M::kJudyWordSize) {
                ++nodes;
                nodeOwners.insert(Kestle::FindAllocator(p));
            }
        }
        return p;
    }
    void Free(uint32_t kind, void* pointer, Kestle::Allocator* allocator, uint32_t line, const char* file) override {
        {
            std::lock_guard<std::mutex> hold(lock);
            if (live.erase(pointer))
                ++frees;
        }
        Below()->Free(kind, pointer, allocator, line, file);
    }
    std::mutex lock;
    int allocations = 0;
    int frees = 0;
    std::set<void*> live;
    std::set<Kestle::Allocator*> owners;
    int nodes = 0;
    std::set<Kestle::Allocator*> nodeOwners;
};

TEST(JudyHooks, TheLibraryCallsOurHooksForItsArrays) {
    if (!M::JudyPool)
        M::CreateJudyPool();
    struct Case {
        Kestle::Allocator* thread;
        bool poolOnly;
    } cases[] = {{nullptr, false}, {M::LoadHeap, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.thread ? "load heap" : "default heap");
        JudyProbe probe;
        M::SetThreadJudyAllocator(c.thread);
        Pvoid_t array = nullptr;
        for (Word_t key = 0; key < 20000; ++key) {
            PWord_t value = reinterpret_cast<PWord_t>(JudyLIns(&array, key * 7919, PJE0));
            ASSERT_NE(value, nullptr);
            *value = key;
        }
        Word_t found = 0;
        for (Word_t key = 0; key < 20000; key += 97) {
            PWord_t value = reinterpret_cast<PWord_t>(JudyLGet(array, key * 7919, PJE0));
            ASSERT_NE(value, nullptr);
            found += *value == key ? 1 : 0;
        }
        EXPECT_EQ(found, 207u);
        EXPECT_GT(probe.allocations, 10);
        for (Kestle::Allocator* owner : probe.owners) {
            EXPECT_NE(owner, nullptr);
            if (c.poolOnly) {
                // Up to 64 bytes a small pool, above it the load heap (or page-shaped).
                bool expected = owner == M::LoadHeap || owner == M::PageAllocator;
                for (Kestle::Allocator* pool : M::SmallPools)
                    expected |= owner == pool;
                EXPECT_TRUE(expected) << owner->GetName();
            }
        }
        // 32-word nodes come from the Judy pool with the default heap, from the load heap
        // when that is the thread's Judy allocator.
        EXPECT_GT(probe.nodes, 0);
        const std::set<Kestle::Allocator*> nodeOwner = {c.poolOnly ? M::LoadHeap : M::JudyPool};
        EXPECT_EQ(probe.nodeOwners, nodeOwner);
        const Word_t bytes = JudyLFreeArray(&array, PJE0);
        EXPECT_GT(bytes, 0u);
        EXPECT_EQ(array, nullptr);
        EXPECT_EQ(probe.frees, probe.allocations);
        EXPECT_TRUE(probe.live.empty());
        M::ResetThreadJudyAllocator();
    }
}

} // namespace
