#include "app/systeminit.h"

#include "app/systemparameters.h"
#include "kestle/file/defaultdevices.h"
#include "kestle/file/filesystem.h"
#include "kestle/memory/engineallocators.h"
#include "kestle/memory/freepagepool.h"
#include "kestle/memory/membootstrap.h"
#include "kestle/memory/memalloc.h"
#include "kestle/text/formattemp.h"
#include "kestle/thread/assert.h"
#include "kestle/thread/clock.h"
#include "kestle/thread/frametimerstate.h"
#include "kestle/thread/startup.h"
#include "kestle/thread/systemthread.h"
#include "kestle/thread/threadlocal.h"
#include "system/math/lcgrandom.h"

#include <gtest/gtest.h>

#include <Judy.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

namespace {

namespace M = System::Memory;

// Installed before start-up: records the framework's markers with the address map's
// system bytes at each.
class MarkerLayer : public Kestle::MemoryInterface {
public:
    void Marker(const char* name) override {
        markers.push_back(name);
        bytes.push_back(Kestle::GetAllocatorMap() ? Kestle::GetAllocatorMap()->TotalSystemBytes() : 0);
        std::vector<Kestle::Allocator*> live;
        if (Kestle::AllocatorMap* map = Kestle::GetAllocatorMap())
            for (uint32_t i = 0; i < Kestle::AllocatorMap::kMaxAllocators; ++i)
                if (Kestle::Allocator* a = map->GetRegistered(i))
                    live.push_back(a);
        registered.push_back(live);
        frameworkHeapBytes.push_back(Kestle::GetDefaultAllocator() ? Kestle::GetDefaultAllocator()->SystemBytes() : 0);
        Kestle::MemoryInterface::Marker(name);
    }
    std::vector<std::string> markers;
    std::vector<size_t> bytes;
    std::vector<size_t> frameworkHeapBytes;
    std::vector<std::vector<Kestle::Allocator*>> registered;
};

// The test program starts the framework itself; each test takes it down first and
// brings it back after.
class SystemInit : public ::testing::Test {
protected:
    void SetUp() override {
        M::BootstrapStop();
        ASSERT_FALSE(Kestle::IsStarted());
    }
    void TearDown() override {
        while (System::IsInitialised())
            System::Shutdown();
        Kestle::MemoryGlobals::earlyLayer = nullptr;
        ASSERT_TRUE(M::BootstrapStart());
    }
};

void UseEveryEngineAllocator() {
    Kestle::Allocator* heaps[] = {M::DefaultHeap, M::LoadHeap,   M::ReserveHeap,  M::DirectHeap,
                                  M::ObjectHeap,  M::LargeBlockHeap, M::PageAllocator};
    for (Kestle::Allocator* heap : heaps) {
        ASSERT_NE(heap, nullptr);
        void* block = M::AllocateBlock(3000, heap);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(Kestle::FindAllocator(block), M::SelectFor(3000, M::kDefaultAlignment, heap));
        M::FreeBlock(block);
    }
    for (uint32_t i = 0; i < M::kSmallPoolCount; ++i) {
        void* block = M::AllocateBlock(4 * (i + 1));
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(Kestle::FindAllocator(block), M::SmallPools[i]);
        M::FreeBlock(block);
    }
    ASSERT_NE(M::JudyPool, nullptr);
    void* node = M::JudyPool->Allocate(256);
    ASSERT_NE(node, nullptr);
    M::FreeBlock(node);
    Pvoid_t array = nullptr;
    for (Word_t key = 1; key <= 5000; ++key)
        *reinterpret_cast<PWord_t>(JudyLIns(&array, key * 131, PJE0)) = key;
    EXPECT_EQ(JudyLCount(array, 0, ~Word_t(0), PJE0), 5000u);
    JudyLFreeArray(&array, PJE0);
    EXPECT_STREQ(System::FormatTemp("%s %d", "temp", 9), "temp 9");
}

TEST_F(SystemInit, EveryHeapModeStartsUsesAndStopsCleanly) {
    for (uint32_t mode : {0u, 1u, 2u}) {
        SCOPED_TRACE(mode);
        MarkerLayer layer;
        Kestle::MemoryGlobals::earlyLayer = &layer;
        System::SystemParameters parameters;
        parameters.defaultHeapMode = mode;
        System::Init(parameters);
        ASSERT_TRUE(Kestle::IsStarted());
        EXPECT_NE(System::GetStartCounter(), 0u);
        // The early layer stays in the chain, below the object allocator's hook.
        bool layerInChain = false;
        for (Kestle::MemoryInterface* l = Kestle::GetMemoryInterface(); l; l = l->Below())
            layerInChain = layerInChain || l == &layer;
        EXPECT_TRUE(layerInChain);
        if (mode == 0) {
            EXPECT_EQ(M::DefaultHeap, Kestle::GetDefaultAllocator());
        } else {
            EXPECT_NE(M::DefaultHeap, Kestle::GetDefaultAllocator());
            EXPECT_STREQ(M::DefaultHeap->GetVersion(), mode == 1 ? "2.83" : "2.72");
        }
        EXPECT_NE(System::GetGlobalClock(), nullptr);
        EXPECT_NE(System::GetFrameTimerState(), nullptr);
        ASSERT_NE(Kestle::GetFileSystem(), nullptr);
        ASSERT_NE(Kestle::GetDefaultDevices(), nullptr);
        EXPECT_STREQ(Kestle::GetDefaultDevices()->GetAlias(0)->GetName(), "game:");
        EXPECT_NE(Math::GetGlobalRandom(), nullptr);
        EXPECT_TRUE(System::ThreadLocal::IsReserved(System::kTempBufferWord));
        EXPECT_TRUE(System::ThreadLocal::IsReserved(M::kJudyAllocatorWord));
        EXPECT_TRUE(System::ThreadLocal::IsReserved(System::Thread::kRoleWord));
        UseEveryEngineAllocator();
        EXPECT_NE(System::ThreadLocal::Get(System::kTempBufferWord), 0u);

        System::Shutdown();
        EXPECT_FALSE(Kestle::IsStarted());
        EXPECT_EQ(System::ThreadLocal::Get(System::kTempBufferWord), 0u) << "the main thread's clean-ups ran";
        Kestle::Allocator* globals[] = {M::DefaultHeap,  M::LoadHeap,       M::ReserveHeap, M::DirectHeap,
                                        M::ObjectHeap,   M::LargeBlockHeap, M::PageAllocator, M::JudyPool,
                                        M::SmallPools[0], M::SmallPools[15]};
        for (Kestle::Allocator* g : globals)
            EXPECT_EQ(g, nullptr);
        EXPECT_EQ(System::GetGlobalClock(), nullptr);
        EXPECT_EQ(System::GetFrameTimerState(), nullptr);
        EXPECT_EQ(Kestle::GetFileSystem(), nullptr);
        EXPECT_EQ(Kestle::GetDefaultDevices(), nullptr);
        EXPECT_EQ(Math::GetGlobalRandom(), nullptr);
        EXPECT_EQ(Kestle::GetMemoryHook(), nullptr);

        const std::vector<std::string> expected = {"KestleStartUp-End", "KestleShutdown"};
        EXPECT_EQ(layer.markers, expected);
        ASSERT_EQ(layer.bytes.size(), 2u);
        // Every engine allocator was gone before the framework stopped: only the
        // framework's own allocators remain registered, and beyond the start-up figure
        // only the framework heap (which held the allocator objects), its record pool
        // and the map's page tables keep pages.
        ASSERT_EQ(layer.registered.size(), 2u);
        EXPECT_EQ(layer.registered[1], layer.registered[0]);
        EXPECT_GE(layer.bytes[1] - layer.bytes[0], layer.frameworkHeapBytes[1] - layer.frameworkHeapBytes[0]);
        EXPECT_LE(layer.bytes[1] - layer.bytes[0], layer.frameworkHeapBytes[1] - layer.frameworkHeapBytes[0] + 65536);
        Kestle::MemoryGlobals::earlyLayer = nullptr;
    }
}

// Formats on a role thread; the role thread's clean-ups must release its buffers.
class FormattingThread : public System::Thread {
public:
    void ThreadRun() override {
        text = System::FormatTemp("role %d", 5);
        block = System::ThreadLocal::Get(System::kTempBufferWord);
    }
    std::string text;
    uintptr_t block = 0;
};

class DeleteCounter : public Kestle::MemoryInterface {
public:
    DeleteCounter() { InsertAbove(Kestle::GetMemoryInterface()); }
    ~DeleteCounter() override { Remove(); }
    void Free(uint32_t kind, void* pointer, Kestle::Allocator* allocator, uint32_t line, const char* file) override {
        if (kind == Kestle::kKindObjectDelete) {
            std::lock_guard<std::mutex> hold(lock);
            deleted.push_back(reinterpret_cast<uintptr_t>(pointer));
        }
        Below()->Free(kind, pointer, allocator, line, file);
    }
    std::mutex lock;
    std::vector<uintptr_t> deleted;
};

TEST_F(SystemInit, RoleThreadsReleaseTheirTemporaryBuffersWhenTheyEnd) {
    System::SystemParameters parameters;
    System::Init(parameters);
    {
        DeleteCounter counter;
        FormattingThread thread;
        ASSERT_TRUE(System::Thread::StartWithRole(&thread, System::Thread::kRoleUnnamed, "formatter"));
        thread.Join(Kestle::Thread::kInfinite);
        EXPECT_EQ(thread.text, "role 5");
        ASSERT_NE(thread.block, 0u);
        std::lock_guard<std::mutex> hold(counter.lock);
        EXPECT_EQ(std::count(counter.deleted.begin(), counter.deleted.end(), thread.block), 1);
    }
    System::Shutdown();
}

TEST_F(SystemInit, NestedCallsOnlyCount) {
    System::SystemParameters parameters;
    System::Init(parameters);
    Kestle::Allocator* heap = M::DefaultHeap;
    System::Init(parameters);
    EXPECT_EQ(M::DefaultHeap, heap);
    System::Shutdown();
    EXPECT_TRUE(System::IsInitialised());
    EXPECT_TRUE(Kestle::IsStarted());
    EXPECT_EQ(M::DefaultHeap, heap);
    System::Shutdown();
    EXPECT_FALSE(Kestle::IsStarted());
    System::Shutdown(); // unmatched: ignored
    EXPECT_FALSE(System::IsInitialised());
}

TEST_F(SystemInit, AssertionModes) {
    struct Case {
        int32_t general, math;
        bool generalOn, mathOn;
        Kestle::AssertHandler generalHandler, mathHandler;
    } cases[] = {
        {0, 0, false, false, System::SilentAssertHandler, System::SilentAssertHandler},
        {1, 2, true, true, System::SilentAssertHandler, System::SilentAssertHandler2},
        {2, 0, true, false, System::SilentAssertHandler2, System::SilentAssertHandler},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.general * 10 + c.math);
        System::SystemParameters parameters;
        parameters.generalAssertMode = c.general;
        parameters.mathAssertMode = c.math;
        System::Init(parameters);
        EXPECT_EQ(Kestle::AreAssertsEnabled(), c.generalOn);
        EXPECT_EQ(Kestle::AreMathAssertsEnabled(), c.mathOn);
        EXPECT_EQ(Kestle::GetAssertHandler(), c.generalHandler);
        EXPECT_EQ(Kestle::GetMathAssertHandler(), c.mathHandler);
        const int one = 1;
        KESTLE_ASSERT(one == 2, "silent");
        KESTLE_MATH_ASSERT(one == 2, "silent");
        System::Shutdown();
    }
    Kestle::EnableAsserts(true);
    Kestle::EnableMathAsserts(true);
    Kestle::SetAssertHandler(Kestle::BreakingAssertHandler);
    Kestle::SetMathAssertHandler(Kestle::BreakingAssertHandler);
}

} // namespace
