#include "kestle/containers/smallarray.h"

#include "kestle/containers/containerfault.h"
#include "tests/kestle/containers/testmemorylayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using SmallCore = SmallArray<void>;

// Counts container faults instead of aborting, for the cases that must refuse.
class FaultCounter {
public:
    FaultCounter() { s_count = 0, m_previous = Kestle::SetContainerFaultHandler(&Count); }
    ~FaultCounter() { Kestle::SetContainerFaultHandler(m_previous); }
    int Faults() const { return s_count; }

private:
    static void Count(const char*, const char*, unsigned) { ++s_count; }
    static inline int s_count = 0;
    Kestle::ContainerFaultHandler m_previous;
};

std::vector<uint32_t> Contents(const SmallArray<uint32_t>& a) { return {a.begin(), a.end()}; }

TEST(SmallArray, GrowthSequenceFromEmpty) {
    const uint32_t expected[] = {4,    8,    12,   16,   20,   24,   31,   41,    54,    71,
                                 94,   125,  166,  221,  294,  391,  521,  694,   925,   1233,
                                 1643, 2190, 2919, 3891, 5186, 6912, 9213, 12280, 16369, 16383};
    uint32_t capacity = 0;
    for (uint32_t e : expected) {
        capacity = SmallCore::NextCapacity(capacity);
        EXPECT_EQ(capacity, e);
    }
    EXPECT_EQ(SmallCore::NextCapacity(16383), 16383u);

    SmallArray<uint32_t> a;
    std::vector<uint32_t> seen;
    for (uint32_t i = 0; i < 100; ++i) {
        ASSERT_EQ(a.PushBack(i), i + 1);
        if (seen.empty() || seen.back() != a.GetCapacity())
            seen.push_back(a.GetCapacity());
    }
    EXPECT_EQ(seen, (std::vector<uint32_t>{4, 8, 12, 16, 20, 24, 31, 41, 54, 71, 94, 125}));
}

TEST(SmallArray, ControlWordBits) {
    SmallArray<uint32_t> a;
    EXPECT_EQ(a.GetControlWord(), 0u);
    EXPECT_EQ(a.GetData(), nullptr);
    EXPECT_TRUE(a.OwnsStorage());
    a.PushBack(7);
    EXPECT_EQ(a.GetControlWord(), (1u << 16) | 4u);
    a.SetKeepOrder(true);
    a.SetReservedFlag(true);
    a.SetOwnsElements(false);
    EXPECT_EQ(a.GetControlWord(), 0x80000000u | 0x40000000u | 0x4000u | (1u << 16) | 4u);
    EXPECT_EQ(a.KeepsOrder(), 1u);
    // Reserve moves to an owned block: bits 15 and 31 clear, 14 and 30 kept.
    ASSERT_TRUE(a.Reserve(10));
    EXPECT_EQ(a.GetControlWord(), 0x40000000u | 0x4000u | (1u << 16) | 10u);
    a.ResetSize();
    EXPECT_EQ(a.GetControlWord(), 0x40000000u | 0x4000u | 10u);
    a.Clear();
    EXPECT_EQ(a.GetControlWord(), 0x40004000u);
    EXPECT_EQ(a.GetData(), nullptr);
}

TEST(SmallArray, StackBufferOverflowMovesToHeap) {
    uint32_t stack[64];
    SmallArray<uint32_t> a;
    ASSERT_TRUE(a.SetStorage(stack, 0, 64, false, true));
    EXPECT_EQ(a.GetControlWord(), 0x8040u);
    for (uint32_t i = 0; i < 64; ++i)
        a.PushBack(i * 3);
    EXPECT_EQ(a.GetData(), stack);
    a.PushBack(999);
    EXPECT_NE(a.GetData(), stack);
    EXPECT_EQ(a.GetCapacity(), 85u);
    EXPECT_EQ(a.GetSize(), 65u);
    EXPECT_EQ(a.GetControlWord() & 0x8000u, 0u);
    for (uint32_t i = 0; i < 64; ++i)
        ASSERT_EQ(a[i], i * 3);
    EXPECT_EQ(a[64], 999u);
    EXPECT_EQ(stack[63], 63u * 3); // the old buffer is left as it was
}

TEST(SmallArray, InlineBufferWordAndOrderedFlag) {
    InlineSmallArray<uint32_t, 26> a(true);
    EXPECT_EQ(a.GetControlWord(), 0x4000801Au);
    EXPECT_TRUE(a.IsInline());
    InlineSmallArray<uint32_t, 2> b;
    b.PushBack(1);
    b.PushBack(2);
    b.PushBack(3);
    EXPECT_FALSE(b.IsInline());
    EXPECT_EQ(Contents(b), (std::vector<uint32_t>{1, 2, 3}));
    InlineSmallArray<uint32_t, 2> c(b);
    EXPECT_EQ(Contents(c), Contents(b));
}

TEST(SmallArray, RemovalTable) {
    struct Case {
        const char* name;
        bool ordered;
        uint32_t index;
        std::vector<uint32_t> expected;
    };
    const Case cases[] = {
        {"unordered first", false, 0, {40, 20, 30}},
        {"ordered first", true, 0, {20, 30, 40}},
        {"unordered last", false, 3, {10, 20, 30}},
        {"ordered last", true, 3, {10, 20, 30}},
        {"unordered middle", false, 1, {10, 40, 30}},
        {"ordered middle", true, 1, {10, 30, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SmallArray<uint32_t> a;
        for (uint32_t v : {10u, 20u, 30u, 40u})
            a.PushBack(v);
        a.SetKeepOrder(c.ordered);
        uint32_t* slot = a.EraseAt(c.index);
        EXPECT_EQ(Contents(a), c.expected);
        EXPECT_EQ(slot, a.GetData() + c.index);
        if (c.index == 3) {
            EXPECT_EQ(slot, a.GetEnd());
        }
        // The untyped forms on a 4-byte core give the same result.
        SmallCore& core = a;
        core.Clear();
        for (uint32_t v : {10u, 20u, 30u, 40u})
            core.PushBack32(v, nullptr);
        uint32_t* coreSlot = c.ordered ? core.EraseAtOrdered(c.index) : core.EraseAtUnordered(c.index);
        EXPECT_EQ(Contents(a), c.expected);
        EXPECT_EQ(coreSlot, a.GetData() + c.index);
    }
}

TEST(SmallArray, SearchesAndValueRemoval) {
    SmallArray<uint32_t> a;
    uint32_t v = 5;
    EXPECT_FALSE(a.RemoveValue(5));
    EXPECT_FALSE(a.RemoveValue32(&v));
    EXPECT_EQ(a.SmallArray<void>::Find(&v), nullptr);
    for (uint32_t x : {5u, 1u, 5u, 2u, 3u, 4u, 9u})
        a.PushBack(x);
    EXPECT_EQ(a.SmallArray<void>::Find(&v), a.GetData());
    EXPECT_EQ(a.Find(5), a.GetData());
    for (uint32_t x : {5u, 1u, 2u, 3u, 4u, 9u}) {
        SCOPED_TRACE(x);
        EXPECT_TRUE(a.Contains(x));
        EXPECT_TRUE(a.SmallArray<void>::Contains(x));
    }
    EXPECT_FALSE(a.SmallArray<void>::Contains(7));
    a.SetKeepOrder(true);
    EXPECT_TRUE(a.SmallArray<void>::RemoveValue(&v, 4));
    EXPECT_EQ(Contents(a), (std::vector<uint32_t>{1, 5, 2, 3, 4, 9}));
    uint32_t nine = 9;
    EXPECT_TRUE(a.RemoveValue32(&nine));
    EXPECT_EQ(Contents(a), (std::vector<uint32_t>{1, 5, 2, 3, 4}));
}

TEST(SmallArray, ReserveCopyAndExternal) {
    SmallArray<uint32_t> a;
    a.PushBack(1);
    void* block = a.GetData();
    EXPECT_TRUE(a.Reserve(4));
    EXPECT_TRUE(a.Reserve(0));
    EXPECT_EQ(a.GetData(), block);
    EXPECT_EQ(a.GetCapacity(), 4u);

    SmallArray<uint32_t> empty;
    a.SetKeepOrder(true);
    ASSERT_TRUE(a.CopyFrom(empty));
    EXPECT_EQ(a.GetData(), nullptr);
    EXPECT_EQ(a.GetControlWord(), 0x40000000u);

    uint32_t view[5] = {1, 2, 3, 4, 5};
    ASSERT_TRUE(a.SetExternal(view, 5));
    EXPECT_EQ(a.GetControlWord(), 0x80000000u | 0x40000000u | 0x8000u | (5u << 16) | 5u);
    a.PushBack(6);
    EXPECT_NE(a.GetData(), view);
    EXPECT_EQ(a.GetCapacity(), 9u);
    EXPECT_TRUE(a.OwnsStorage());
    EXPECT_TRUE(a.OwnsElements());
    EXPECT_EQ(Contents(a), (std::vector<uint32_t>{1, 2, 3, 4, 5, 6}));

    uint32_t single = 0;
    a.SetSingleStorage(&single);
    EXPECT_EQ(a.GetControlWord(), 0x40000000u | 0x8001u);

    // A reset array keeps its block: the next push needs no allocation.
    SmallArray<uint32_t> b;
    for (uint32_t i = 0; i < 6; ++i)
        b.PushBack(i);
    void* kept = b.GetData();
    b.ResetSize();
    b.PushBack(42);
    EXPECT_EQ(b.GetData(), kept);
    EXPECT_EQ(b.GetCapacity(), 8u);
}

TEST(SmallArray, SwapCarriesInlineBuffer) {
    uint32_t buffer[8];
    SmallArray<uint32_t> a;
    a.SetStorage(buffer, 0, 8, false, true);
    a.PushBack(3);
    SmallArray<uint32_t> b;
    b.PushBack(4);
    b.PushBack(5);
    a.Swap(b);
    EXPECT_EQ(b.GetData(), buffer);
    EXPECT_EQ(b.GetControlWord(), 0x8000u | (1u << 16) | 8u);
    EXPECT_EQ(Contents(a), (std::vector<uint32_t>{4, 5}));
}

TEST(SmallArray, RefusesPastFourteenBits) {
    FaultCounter faults;
    uint32_t dummy[4] = {};
    SmallArray<uint32_t> a;
    EXPECT_FALSE(a.Reserve(16384));
    EXPECT_EQ(a.GetControlWord(), 0u);
    EXPECT_FALSE(a.SetStorage(dummy, 1, 20000, false, false));
    EXPECT_FALSE(a.SetExternal(dummy, 16384));
    EXPECT_EQ(a.GetData(), nullptr);
    EXPECT_EQ(a.GetControlWord(), 0u);
    EXPECT_EQ(faults.Faults(), 3);

    // A full array of 16383 elements stores nothing more.
    SmallArray<uint32_t> full;
    ASSERT_TRUE(full.ResizeFillInt(16383, 7));
    EXPECT_EQ(full.GetCapacity(), 16383u);
    EXPECT_EQ(full.PushBack(8), 16383u);
    EXPECT_FALSE(full.InsertGap(0));
    EXPECT_FALSE(full.InsertGapN(5, 1));
    EXPECT_FALSE(full.SetSizeUninit(16384));
    EXPECT_EQ(full.GetSize(), 16383u);
    EXPECT_EQ(full[16382], 7u);
    EXPECT_EQ(full.GetControlWord(), (16383u << 16) | 16383u);
    EXPECT_EQ(faults.Faults(), 7);

    // Growth from 16369 clamps to 16383 instead of wrapping.
    SmallArray<uint32_t> near;
    ASSERT_TRUE(near.ResizeFillInt(16369, 1));
    EXPECT_EQ(near.PushBack(2), 16370u);
    EXPECT_EQ(near.GetCapacity(), 16383u);
}

// An element with a real copy and destructor that is still relocatable by bytes
// (std::string is not: its short form points into itself).
class Owned {
public:
    Owned(const char* text) : m_text(new std::string(text)) {}
    Owned(const Owned& other) : m_text(new std::string(*other.m_text)) {}
    Owned& operator=(const Owned& other) {
        *m_text = *other.m_text;
        return *this;
    }
    ~Owned() { delete m_text; }
    bool operator==(const Owned& other) const { return *m_text == *other.m_text; }
    const std::string& Text() const { return *m_text; }

private:
    std::string* m_text;
};

TEST(SmallArray, TypedElementsAreCopiedAndDestroyed) {
    SmallArray<Owned> a;
    a.PushBack("alpha");
    a.PushBack("beta");
    a.PushBack(a[0]); // the source lives in the block that growth may replace
    for (int i = 0; i < 10; ++i)
        a.PushBack(a[1]);
    ASSERT_EQ(a.GetSize(), 13u);
    EXPECT_EQ(a[2].Text(), "alpha");
    SmallArray<Owned> b(a);
    EXPECT_EQ(b.GetSize(), 13u);
    EXPECT_EQ(b[12].Text(), "beta");
    b.SetKeepOrder(true);
    EXPECT_TRUE(b.RemoveValue("alpha"));
    EXPECT_EQ(b[0].Text(), "beta");
    EXPECT_EQ(b[1].Text(), "alpha");
    ASSERT_TRUE(b.ResizeCopyConstruct(20, Owned("filled")));
    EXPECT_EQ(b[19].Text(), "filled");
    b = a;
    EXPECT_EQ(b.GetSize(), 13u);
    SmallArray<Owned> c(std::move(b));
    EXPECT_EQ(c.GetSize(), 13u);
    EXPECT_EQ(b.GetSize(), 0u);
    c.DestroyAll();
    EXPECT_EQ(c.GetData(), nullptr);

    // With bit 31 set the elements belong to someone else and are left alone.
    Owned outside[2] = {"x", "y"};
    SmallArray<Owned> view;
    view.SetExternal(outside, 2);
    view.DestroyAll();
    EXPECT_EQ(outside[0].Text(), "x");
    EXPECT_EQ(outside[1].Text(), "y");
    // LeakSanitizer reports any element the wrappers failed to destroy.
}

// Model-based random test against std::vector with the expected capacity and flags.
struct Model {
    std::vector<uint32_t> values;
    uint32_t capacity = 0;
    uint32_t flags = 0; // bits 14, 15, 30, 31 of the control word

    uint32_t Word() const { return flags | capacity | (uint32_t(values.size()) << 16); }
    void Own() { flags &= ~(0x8000u | 0x80000000u); }
};

uint32_t ReferenceGrowth(uint32_t capacity) {
    const uint32_t next = capacity < 24 ? capacity + 4 : uint32_t(capacity * 1.33299994468689);
    return std::min(next, 16383u);
}

void RemoveFromModel(Model& m, uint32_t index) {
    if (m.flags & 0x40000000u) {
        m.values.erase(m.values.begin() + index);
    } else {
        m.values[index] = m.values.back();
        m.values.pop_back();
    }
}

void RunModel(uint32_t seed, uint32_t (*stacks)[16] = nullptr) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    uint32_t external[32];
    SmallArray<uint32_t> arrays[2];
    Model models[2];
    if (stacks) {
        arrays[0].SetStorage(stacks[0], 0, 16, false, true);
        models[0].capacity = 16;
        models[0].flags = 0x8000u;
        arrays[1].SetStorage(stacks[1], 0, 16, false, true);
        arrays[1].SetKeepOrder(true);
        models[1].capacity = 16;
        models[1].flags = 0x40008000u;
    }
    for (int step = 0; step < 4000; ++step) {
        const int which = rng() % 2;
        SmallArray<uint32_t>& a = arrays[which];
        Model& m = models[which];
        const uint32_t size = uint32_t(m.values.size());
        const uint32_t op = rng() % 13;
        const uint32_t value = rng() % 50;
        switch (op) {
        case 0:
        case 1:
        case 2: { // push
            if (m.capacity < size + 1) {
                m.capacity = ReferenceGrowth(m.capacity);
                m.Own();
            }
            m.values.push_back(value);
            ASSERT_EQ(a.PushBack(value), size + 1);
            break;
        }
        case 3: { // one gap
            const uint32_t at = rng() % (size + 1);
            if (m.capacity < size + 1) {
                m.capacity = ReferenceGrowth(m.capacity);
                m.Own();
            }
            m.values.insert(m.values.begin() + at, value);
            ASSERT_TRUE(a.InsertGap(at));
            a[at] = value;
            break;
        }
        case 4: { // several gaps
            const uint32_t at = rng() % (size + 1);
            const uint32_t count = rng() % 6;
            if (m.capacity < size + count) {
                m.capacity = size + count;
                m.Own();
            }
            m.values.insert(m.values.begin() + at, count, value);
            ASSERT_TRUE(a.InsertGapN(at, count));
            for (uint32_t i = 0; i < count; ++i)
                a[at + i] = value;
            break;
        }
        case 5:
        case 6: { // removal by index in all three forms
            if (size == 0)
                break;
            const uint32_t at = rng() % size;
            const uint32_t form = rng() % 3;
            if (form == 0) {
                m.values.erase(m.values.begin() + at);
                a.RemoveAt(at);
            } else if (form == 1) {
                m.values[at] = m.values.back();
                m.values.pop_back();
                a.RemoveAtUnordered(at);
            } else {
                RemoveFromModel(m, at);
                a.Remove(at);
            }
            break;
        }
        case 7: { // removal by value
            auto it = std::find(m.values.begin(), m.values.end(), value);
            const bool present = it != m.values.end();
            if (present)
                RemoveFromModel(m, uint32_t(it - m.values.begin()));
            ASSERT_EQ(a.RemoveValue(value), present);
            break;
        }
        case 8: { // copy from the other array
            const Model& o = models[1 - which];
            if (o.values.empty()) {
                m.capacity = 0;
                m.flags &= 0x40004000u;
            } else if (m.capacity < o.values.size()) {
                m.capacity = uint32_t(o.values.size());
                m.Own();
            }
            m.values = o.values;
            ASSERT_TRUE(a.CopyFrom(arrays[1 - which]));
            break;
        }
        case 9: // swap
            std::swap(models[0], models[1]);
            arrays[0].Swap(arrays[1]);
            break;
        case 10: { // become a view of an external buffer
            if (rng() % 4 != 0)
                break;
            const uint32_t n = rng() % 33;
            // A buffer still in use by the other array is never handed out twice.
            if (arrays[1 - which].GetData() == external)
                break;
            for (uint32_t i = 0; i < n; ++i)
                external[i] = rng() % 50;
            m.values.assign(external, external + n);
            m.capacity = n;
            m.flags |= 0x80008000u;
            ASSERT_TRUE(a.SetExternal(external, n));
            break;
        }
        case 11: // clear or reset
            if (rng() % 2) {
                m.values.clear();
                m.capacity = 0;
                m.flags &= 0x40004000u;
                a.Clear();
            } else {
                m.values.clear();
                a.ResetSize();
            }
            break;
        case 12: { // flag changes by the owner
            const bool keep = rng() % 2;
            m.flags = keep ? (m.flags | 0x40000000u) : (m.flags & ~0x40000000u);
            a.SetKeepOrder(keep);
            break;
        }
        }
        for (int k = 0; k < 2; ++k) {
            ASSERT_EQ(arrays[k].GetControlWord(), models[k].Word()) << "step " << step << " op " << op;
            ASSERT_EQ(Contents(arrays[k]), models[k].values) << "step " << step << " op " << op;
        }
    }
}

TEST(SmallArray, RandomOperationsMatchModel) {
    for (uint32_t seed : {1u, 2u, 3u, 42u})
        RunModel(seed);
}

// Arrays that start on stack buffers: the buffers are never handed to a free.
TEST(SmallArray, RandomOperationsOnStackBuffersNeverFreeThem) {
    for (uint32_t seed : {7u, 8u}) {
        TestMemoryLayer layer;
        uint32_t stacks[2][16];
        RunModel(seed, stacks);
        EXPECT_FALSE(layer.WasFreed(stacks[0]));
        EXPECT_FALSE(layer.WasFreed(stacks[1]));
        EXPECT_GT(layer.frees, 0);
    }
}

TEST(SmallArray, FailedGrowthLeavesArrayAsItWas) {
    FaultCounter faults;
    TestMemoryLayer layer;
    SmallArray<uint32_t> a;
    for (uint32_t i = 0; i < 4; ++i)
        a.PushBack(i);
    void* block = a.GetData();
    const uint32_t word = a.GetControlWord();
    struct Case {
        const char* name;
        bool (*run)(SmallArray<uint32_t>&, const SmallArray<uint32_t>&);
    };
    SmallArray<uint32_t> source;
    for (uint32_t i = 0; i < 9; ++i)
        source.PushBack(100 + i);
    const Case cases[] = {
        {"push", [](SmallArray<uint32_t>& x, const SmallArray<uint32_t>&) { return x.PushBack(9) == 5; }},
        {"push32", [](SmallArray<uint32_t>& x, const SmallArray<uint32_t>&) {
             return x.SmallArray<void>::PushBack32(9, nullptr) == 5;
         }},
        {"gap", [](SmallArray<uint32_t>& x, const SmallArray<uint32_t>&) { return x.InsertGap(1); }},
        {"gaps", [](SmallArray<uint32_t>& x, const SmallArray<uint32_t>&) { return x.InsertGapN(1, 3); }},
        {"copy", [](SmallArray<uint32_t>& x, const SmallArray<uint32_t>& s) { return x.CopyFrom(s); }},
        {"assign", [](SmallArray<uint32_t>& x, const SmallArray<uint32_t>& s) { return x.AssignCopy(s); }},
        {"fill", [](SmallArray<uint32_t>& x, const SmallArray<uint32_t>&) { return x.ResizeFill(10, 3u); }},
        {"fill int", [](SmallArray<uint32_t>& x, const SmallArray<uint32_t>&) { return x.ResizeFillInt(10, 3); }},
        {"construct", [](SmallArray<uint32_t>& x, const SmallArray<uint32_t>&) {
             return x.ResizeCopyConstruct(10, 3u);
         }},
        {"uninit", [](SmallArray<uint32_t>& x, const SmallArray<uint32_t>&) { return x.SetSizeUninit(10); }},
        {"reserve", [](SmallArray<uint32_t>& x, const SmallArray<uint32_t>&) { return x.Reserve(10); }},
    };
    int expectedFaults = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        layer.refuse = 1;
        EXPECT_FALSE(c.run(a, source));
        EXPECT_EQ(a.GetData(), block);
        EXPECT_EQ(a.GetControlWord(), word);
        EXPECT_EQ(Contents(a), (std::vector<uint32_t>{0, 1, 2, 3}));
        if (std::string(c.name) != "reserve")
            ++expectedFaults;
        EXPECT_EQ(faults.Faults(), expectedFaults);
    }
    layer.refuse = 0;
}

} // namespace
