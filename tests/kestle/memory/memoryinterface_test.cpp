#include "kestle/memory/memalloc.h"

#include "kestle/memory/freepagepool.h"
#include "kestle/memory/systempagesource.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A tracking layer: counts requests and kinds, adds a per-layer overhead.
class TrackingLayer : public Kestle::MemoryInterface {
public:
    std::vector<uint32_t> kinds;
    std::vector<std::string> markers;
    size_t overhead = 0;

    void* Allocate(uint32_t kind, size_t size, Kestle::Allocator* a, void* r, const char* tag, const char* type,
                   uint32_t line, const char* file) override {
        kinds.push_back(kind);
        return MemoryInterface::Allocate(kind, size, a, r, tag, type, line, file);
    }
    void Free(uint32_t kind, void* p, Kestle::Allocator* a, uint32_t line, const char* file) override {
        kinds.push_back(kind);
        MemoryInterface::Free(kind, p, a, line, file);
    }
    void Marker(const char* name) override { markers.push_back(name); }
    size_t GetLayerOverhead(size_t) override { return overhead; }
};

TEST(MemoryInterface, LayersSpliceAndForward) {
    Kestle::MemoryHook* hook = Kestle::GetMemoryHook();
    ASSERT_NE(hook, nullptr);
    Kestle::MemoryInterface* bottom = hook->Active();
    ASSERT_EQ(bottom, hook->Counting());

    TrackingLayer upper, lower;
    upper.overhead = 8;
    lower.overhead = 4;
    lower.InsertAbove(bottom);
    EXPECT_EQ(hook->Active(), &lower);
    EXPECT_EQ(lower.Owner(), hook);
    upper.InsertAbove(bottom);  // between the counting layer and lower
    EXPECT_EQ(hook->Active(), &lower);
    EXPECT_EQ(lower.Below(), &upper);
    EXPECT_EQ(upper.Below(), bottom);
    EXPECT_EQ(hook->TotalOverhead(&upper, 4), 12u);
    EXPECT_EQ(hook->TotalOverhead(&lower, 4), 4u);

    void* p = System::Memory::AllocateBlock(24);
    ASSERT_NE(p, nullptr);
    System::Memory::FreeBlock(p);
    System::Memory::FreeObjectStorageAuto(System::Memory::AllocateBlock(8));
    const std::vector<uint32_t> expect = {Kestle::kKindRaw, Kestle::kKindRawFree, Kestle::kKindRaw,
                                          Kestle::kKindObjectDelete};
    EXPECT_EQ(lower.kinds, expect);
    EXPECT_EQ(upper.kinds, expect);
    hook->Active()->Marker("m");
    EXPECT_EQ(lower.markers.size(), 1u);
    EXPECT_TRUE(upper.markers.empty());  // lower's Marker does not forward

    // A zero-byte array never reaches the interface.
    EXPECT_EQ(System::Memory::AllocateArray(0, 16, nullptr), nullptr);
    EXPECT_EQ(System::Memory::AllocateArray(~size_t(0) / 2, 4, nullptr), nullptr);
    EXPECT_EQ(lower.kinds.size(), expect.size());

    lower.Remove();
    EXPECT_EQ(hook->Active(), &upper);
    EXPECT_EQ(lower.Owner(), nullptr);
    upper.Remove();
    EXPECT_EQ(hook->Active(), bottom);
    EXPECT_EQ(bottom->Above(), nullptr);
}

TEST(MemoryInterface, CountingLayerKeepsLiveCountAndFlagsDestruction) {
    Kestle::FreePagePool pool(32, 16, Kestle::GetSystemPageSource());
    Kestle::MemoryInterface* mi = Kestle::GetMemoryInterface();
    void* a = mi->Allocate(Kestle::kKindRaw, 32, &pool, nullptr, nullptr, nullptr, 0, nullptr);
    void* b = mi->AllocateAligned(Kestle::kKindRaw, 32, 16, &pool, nullptr, nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(pool.LiveCount(), 2);
    EXPECT_EQ(mi->AllocateAligned(Kestle::kKindRaw, 32, 32, &pool, nullptr, nullptr, nullptr, 0, nullptr), nullptr);
    mi->Free(Kestle::kKindRawFree, a, &pool, 0, nullptr);
    EXPECT_EQ(pool.LiveCount(), 2);  // the refused aligned request was counted too
    size_t header = 9, trailer = 9;
    EXPECT_EQ(mi->GetBlockInfo(b, &pool, &header, &trailer), 32u);
    EXPECT_EQ(header, 0u);
    EXPECT_EQ(mi->QueryAllocator(&pool, 0, 0), 0u);
    EXPECT_EQ(pool.MinimumPages(), 0u);
    mi->Free(Kestle::kKindRawFree, b, &pool, 0, nullptr);
    EXPECT_FALSE(pool.IsDestroyed());
    mi->OnAllocatorDestroyed(&pool);
    EXPECT_TRUE(pool.IsDestroyed());
    EXPECT_EQ(mi->GetOverhead(4), 0u);
}

} // namespace

#include "kestle/memory/memallochelper.h"

namespace {

struct Tracked {
    KESTLE_MEMORY_OPERATORS
    explicit Tracked(int v) : value(v) {}
    virtual ~Tracked() { ++destroyed; }
    int value;
    char pad[40];
    static int destroyed;
};
int Tracked::destroyed = 0;

TEST(MemoryInterface, ObjectsAllocateAndDeleteThroughTheInterface) {
    TrackingLayer layer;
    layer.InsertAbove(Kestle::GetMemoryHook()->Active());
    Tracked::destroyed = 0;

    Tracked* a = new Tracked(7);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(Kestle::FindAllocator(a), System::Memory::SelectFor(sizeof(Tracked), System::Memory::kDefaultAlignment));
    delete a;
    Tracked* b = new (System::Memory::PageAllocator) Tracked(8);
    EXPECT_EQ(b->value, 8);
    delete b;
    Tracked* c = System::Memory::NewObject<Tracked>(nullptr, 9);
    EXPECT_EQ(c->value, 9);
    System::Memory::DeleteObject(c);
    System::Memory::DeleteObject<Tracked>(nullptr);

    EXPECT_EQ(Tracked::destroyed, 3);
    const std::vector<uint32_t> expect = {Kestle::kKindObject, Kestle::kKindObjectDelete, Kestle::kKindObject,
                                          Kestle::kKindObjectDelete, Kestle::kKindObject,
                                          Kestle::kKindObjectDelete};
    EXPECT_EQ(layer.kinds, expect);
    layer.Remove();
}

} // namespace

namespace {

TEST(MemoryHook, EarlyLayerGoesAboveTheCountingLayer) {
    Kestle::MemoryHook* running = Kestle::GetMemoryHook();
    TrackingLayer early;
    Kestle::MemoryGlobals::earlyLayer = &early;
    {
        Kestle::MemoryHook hook;
        EXPECT_EQ(Kestle::GetMemoryHook(), &hook);
        EXPECT_EQ(hook.Active(), &early);
        EXPECT_EQ(early.Below(), hook.Counting());
        hook.Active()->Marker("x");
        EXPECT_EQ(early.markers.size(), 1u);
        hook.Uninstall();
        EXPECT_EQ(hook.Active(), hook.Counting());
        EXPECT_EQ(early.Owner(), nullptr);
        hook.Install();  // installing again links the early layer once more
        EXPECT_EQ(hook.Active(), &early);
    }
    EXPECT_EQ(Kestle::GetMemoryHook(), nullptr);
    EXPECT_EQ(early.Owner(), nullptr);
    Kestle::MemoryGlobals::earlyLayer = nullptr;
    // Back to the hook the test program runs with.
    Kestle::MemoryGlobals::hook = running;
}

} // namespace
