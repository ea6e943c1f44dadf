#include "vesk/support/hostmemory.h"

#include "vesk/core/aliases.h"
#include "vesk/system/dynamicarray.h"
#include "vesk/system/orderedmap.h"
#include "vesk/system/scratcharena.h"
#include "vesk/system/sharedstring.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <vector>

namespace {

using namespace Vesk;
using VeskTest::LibraryScope;

TEST(WideString, NullEmptyAndCStringTerminator) {
    LibraryScope library;
    WideString none(static_cast<const char16_t*>(nullptr));
    EXPECT_EQ(none.GetBuffer(), nullptr);
    WideString empty(u"");
    ASSERT_NE(empty.GetBuffer(), nullptr);
    EXPECT_EQ(empty.Length(), 0u);
    EXPECT_EQ(none.CString()[0], 0);
    EXPECT_EQ(empty.CString()[0], 0);

    WideString five(u"abcde");
    EXPECT_EQ(five.Capacity(), 7u);
    const auto* buffer = five.GetBuffer();
    const char16_t* c = five.CString();
    EXPECT_EQ(five.GetBuffer(), buffer); // room was there: the buffer stays
    EXPECT_EQ(c[5], 0);
    EXPECT_EQ(CompareWide(c, u"abcde"), 0);
}

TEST(WideString, CopyOnWriteLeavesTheSharedBufferAlone) {
    LibraryScope library;
    WideString a(u"shared");
    WideString b;
    b = a;
    EXPECT_EQ(a.GetBuffer(), b.GetBuffer());
    EXPECT_EQ(a.RefCount(), 2);
    ASSERT_TRUE(b.Assign(u"other text"));
    EXPECT_NE(a.GetBuffer(), b.GetBuffer());
    EXPECT_EQ(a.RefCount(), 1);
    EXPECT_EQ(CompareWide(a.CString(), u"shared"), 0);
    EXPECT_EQ(CompareWide(b.CString(), u"other text"), 0);
    // A shared buffer's text is never changed, only its terminator slot.
    WideString c(a);
    ASSERT_TRUE(c.MakeUnique());
    EXPECT_EQ(c.RefCount(), 1);
    EXPECT_EQ(c.Capacity(), c.Length() + 1);
    c.Data()[0] = u'S';
    EXPECT_EQ(CompareWide(a.CString(), u"shared"), 0);
    // Reserve keeps the text; Release drops the buffer.
    ASSERT_TRUE(c.Reserve(40));
    EXPECT_GE(c.Capacity(), 40u);
    EXPECT_EQ(CompareWide(c.CString(), u"Shared"), 0);
    c.Release();
    EXPECT_EQ(c.GetBuffer(), nullptr);
}

TEST(WideString, FailedAllocationAndOverflowChangeNothing) {
    LibraryScope library;
    SharedByteString s("keep");
    VeskTest::Host().failAfter = 0;
    EXPECT_FALSE(s.Assign("a much longer text than before"));
    EXPECT_FALSE(s.Allocate(size_t(1) << 40, 0, 'x'));
    VeskTest::Host().failAfter = -1;
    EXPECT_FALSE(s.Allocate(SIZE_MAX, 2, 'x'));
    EXPECT_FALSE(s.Allocate(UINT32_MAX, 1, 'x'));
    EXPECT_STREQ(s.CString(), "keep");
}

TEST(WideText, CompareEqualsCountedAndBytes) {
    const char16_t ab[] = {u'a', u'b', 0};
    const char16_t abc[] = {u'a', u'b', u'c', 0};
    const char16_t b[] = {u'b', 0};
    const char16_t high[] = {0x8000, 0};
    EXPECT_EQ(CompareWide(ab, abc), -1);
    EXPECT_EQ(CompareWide(b, ab), 1);
    EXPECT_EQ(CompareWide(u"", u""), 0);
    EXPECT_EQ(CompareWide(high, u"z"), 1);
    EXPECT_TRUE(WideLess(ab, abc));

    EXPECT_TRUE(EqualsCounted(abc, 2, ab));
    EXPECT_FALSE(EqualsCounted(abc, 3, ab));
    EXPECT_FALSE(EqualsCounted(abc, 2, abc));
    EXPECT_TRUE(EqualsCounted(nullptr, 0, u""));
    EXPECT_FALSE(EqualsCounted(nullptr, 0, ab));

    const char16_t units[] = {0x41, 0x0142, 0x0100, 0x42, 0};
    char out[8];
    EXPECT_EQ(BytesFromWide(out, units, SIZE_MAX), 2u);
    EXPECT_EQ(static_cast<unsigned char>(out[0]), 0x41);
    EXPECT_EQ(static_cast<unsigned char>(out[1]), 0x42);
    EXPECT_EQ(out[2], 0);
    EXPECT_EQ(BytesFromWide(out, units, 1), 1u);
    EXPECT_EQ(out[1], 0);
}

TEST(DynamicArray, GrowthRules) {
    LibraryScope library;
    DynamicArray<uint32_t> a;
    ASSERT_TRUE(a.Reserve(10, 0, true));
    EXPECT_EQ(a.Capacity(), 10u);
    ASSERT_TRUE(a.Reserve(11, 0, false));
    EXPECT_EQ(a.Capacity(), 15u);
    DynamicArray<uint32_t> b;
    ASSERT_TRUE(b.Reserve(7, 0, false));
    EXPECT_EQ(b.Capacity(), 7u);
    ASSERT_TRUE(b.Reserve(8, 0, true));
    EXPECT_EQ(b.Capacity(), 8u);
    // An insertion in the middle opens a gap at keepCount.
    for (uint32_t i = 0; i < 5; ++i)
        b.Append(i);
    ASSERT_TRUE(b.InsertAt(2, 99));
    const uint32_t want[] = {0, 1, 99, 2, 3, 4};
    ASSERT_EQ(b.Count(), 6u);
    for (uint32_t i = 0; i < 6; ++i)
        EXPECT_EQ(b[i], want[i]);
    // Failure leaves the array as it was.
    DynamicArray<uint64_t> c;
    c.Append(5);
    VeskTest::Host().failAfter = 0;
    for (int i = 0; i < 10; ++i)
        c.Append(6);
    VeskTest::Host().failAfter = -1;
    EXPECT_LE(c.Count(), c.Capacity());
    EXPECT_EQ(c[0], 5u);
}

TEST(DynamicArray, RandomOperationsMatchVector) {
    LibraryScope library;
    DynamicArray<uint64_t> a;
    std::vector<uint64_t> model;
    std::mt19937 random(3);
    for (int step = 0; step < 5000; ++step) {
        const uint32_t op = random() % 5;
        const uint64_t v = random();
        if (op == 0 || model.empty()) {
            ASSERT_TRUE(a.Append(v));
            model.push_back(v);
        } else if (op == 1) {
            const uint32_t i = random() % (model.size() + 1);
            ASSERT_TRUE(a.InsertAt(i, v));
            model.insert(model.begin() + i, v);
        } else if (op == 2) {
            const uint32_t i = random() % model.size();
            a.RemoveAt(i);
            model.erase(model.begin() + i);
        } else if (op == 3) {
            const uint32_t i = random() % model.size();
            const uint32_t n = random() % 4;
            a.RemoveRange(i, n);
            model.erase(model.begin() + i, model.begin() + std::min<size_t>(model.size(), i + n));
        } else {
            const uint32_t n = random() % 40;
            ASSERT_TRUE(a.ResizeWithFill(n, v));
            model.resize(n, v);
        }
        ASSERT_EQ(a.Count(), model.size());
    }
    for (uint32_t i = 0; i < a.Count(); ++i) {
        ASSERT_EQ(a[i], model[i]);
    }
}

TEST(DynamicArray, MatricesKeepSixteenByteAlignment) {
    LibraryScope library;
    struct alignas(16) M {
        float v[16];
    };
    DynamicArray<M> a;
    for (int i = 0; i < 20; ++i)
        a.Append(M{{float(i)}});
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a.Data()) % 16, 0u);
    EXPECT_EQ(a[19].v[0], 19.0f);
}

TEST(OrderedMap, RandomOperationsMatchStdMap) {
    LibraryScope library;
    OrderedMap<uint32_t, uint32_t> map;
    std::map<uint32_t, uint32_t> model;
    std::mt19937 random(11);
    for (int step = 0; step < 6000; ++step) {
        const uint32_t key = random() % 500;
        if (random() % 3 != 0) {
            const auto [node, inserted] = map.InsertUnique(key, step);
            const auto [it, modelInserted] = model.emplace(key, step);
            ASSERT_NE(node, nullptr);
            ASSERT_EQ(inserted, modelInserted);
            ASSERT_EQ(node->value, it->second);
        } else {
            ASSERT_EQ(map.EraseKey(key), model.erase(key));
        }
        if (step % 500 == 0) {
            ASSERT_GT(map.CheckedBlackHeight(), 0);
        }
    }
    ASSERT_EQ(map.Size(), model.size());
    ASSERT_GT(map.CheckedBlackHeight(), 0);
    // In-order walks both ways.
    auto it = model.begin();
    for (auto* n = map.First(); n; n = decltype(map)::Successor(n), ++it) {
        ASSERT_EQ(n->key, it->first);
    }
    auto rit = model.rbegin();
    for (auto* n = map.Last(); n; n = decltype(map)::Predecessor(n), ++rit) {
        ASSERT_EQ(n->key, rit->first);
    }
    // Lower bound and erase returning the successor.
    auto* lb = map.LowerBound(250);
    auto mlb = model.lower_bound(250);
    ASSERT_EQ(lb == nullptr, mlb == model.end());
    if (lb) {
        auto* next = map.Erase(lb);
        mlb = model.erase(mlb);
        ASSERT_EQ(next == nullptr, mlb == model.end());
        if (next) {
            EXPECT_EQ(next->key, mlb->first);
        }
    }
    map.Clear();
    EXPECT_EQ(map.Size(), 0u);
    EXPECT_EQ(map.First(), nullptr);
}

TEST(OrderedMap, WideStringKeysInCompareWideOrder) {
    LibraryScope library;
    const int64_t before = VeskTest::Host().live.load();
    {
        OrderedMap<WideString, int, WideStringLess> map;
        map.InsertUnique(WideString(u"b"), 1);
        map.InsertUnique(WideString(u"ab"), 2);
        map.InsertUnique(WideString(u"\u8000"), 3);
        map.InsertUnique(WideString(u"a"), 4);
        EXPECT_FALSE(map.InsertUnique(WideString(u"ab"), 5).second);
        std::vector<int> order;
        for (auto* n = map.First(); n; n = decltype(map)::Successor(n))
            order.push_back(n->value);
        EXPECT_EQ(order, (std::vector<int>{4, 2, 1, 3}));
        EXPECT_NE(map.Find(WideString(u"b")), nullptr);
        EXPECT_EQ(map.Find(WideString(u"c")), nullptr);
    }
    EXPECT_EQ(VeskTest::Host().live.load(), before); // keys and nodes all freed
}

TEST(ScratchArena, MarksReleaseWholeBlocks) {
    LibraryScope library;
    ScratchPool arena;
    EXPECT_EQ(arena.Mark(), ScratchArena::kEmptyMark);
    void* a = arena.Allocate(10);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(arena.BlockCount(), 1u);
    EXPECT_EQ(arena.BlockAt(0).size, 4096u);
    void* b = arena.Allocate(3);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b), reinterpret_cast<uintptr_t>(a) + 16);
    const uintptr_t mark = arena.Mark();
    void* big = arena.Allocate(5000); // a block of its own: (5000 + 4096) rounded down
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(arena.BlockCount(), 2u);
    EXPECT_EQ(arena.BlockAt(1).size, 8192u);
    arena.Allocate(100);
    arena.ReleaseTo(mark);
    EXPECT_EQ(arena.BlockCount(), 1u);
    EXPECT_EQ(arena.Mark(), mark);
    // A huge request does not wrap the bump pointer: it asks for a block and fails.
    EXPECT_EQ(arena.Allocate(SIZE_MAX - 16), nullptr);
    EXPECT_EQ(arena.Mark(), mark);
    arena.ReleaseTo(ScratchArena::kEmptyMark);
    EXPECT_EQ(arena.BlockCount(), 1u);
    EXPECT_EQ(arena.Mark(), arena.BlockAt(0).start);
}

TEST(ScratchArena, RandomMarksMatchAStackModel) {
    LibraryScope library;
    const int64_t before = VeskTest::Host().live.load();
    {
        ScratchArena arena;
        std::mt19937 random(5);
        struct Frame {
            uintptr_t mark;
            std::vector<std::pair<unsigned char*, size_t>> blocks;
        };
        std::vector<Frame> frames;
        frames.push_back({arena.Mark(), {}});
        for (int step = 0; step < 3000; ++step) {
            const uint32_t op = random() % 10;
            if (op < 6) {
                const size_t n = random() % 3 == 0 ? random() % 9000 : random() % 200;
                auto* p = static_cast<unsigned char*>(arena.Allocate(n));
                ASSERT_NE(p, nullptr);
                ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % 8, 0u);
                std::memset(p, static_cast<int>(frames.size()), n);
                frames.back().blocks.push_back({p, n});
            } else if (op < 8) {
                frames.push_back({arena.Mark(), {}});
            } else if (frames.size() > 1) {
                // Everything of older frames is untouched; then drop the newest.
                for (size_t f = 0; f + 1 < frames.size(); ++f) {
                    for (const auto& [p, n] : frames[f].blocks) {
                        for (size_t k = 0; k < n; k += 61) {
                            ASSERT_EQ(p[k], static_cast<unsigned char>(f + 1));
                        }
                    }
                }
                arena.ReleaseTo(frames.back().mark);
                frames.pop_back();
            }
        }
    }
    EXPECT_EQ(VeskTest::Host().live.load(), before);
}

} // namespace
