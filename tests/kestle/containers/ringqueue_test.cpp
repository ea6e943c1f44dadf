#include "kestle/containers/ringqueue.h"
#include "kestle/memory/memalloc.h"
#include "kestle/memory/memoryinterface.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <vector>

namespace {

using Kestle::RingQueue;

std::vector<int32_t> Contents(const RingQueue<int32_t>& q) {
    std::vector<int32_t> v;
    for (int32_t i = 0;; ++i) {
        int32_t x = 0;
        if (!q.PeekAt(x, i))
            break;
        v.push_back(x);
    }
    return v;
}

// One step of a scripted session: op, argument, expected result, expected
// contents afterwards (oldest first) and the write index.
enum class Op { Push, Pop, Peek, Replace, CopyOutKeep, CopyOutRemove, GrowKeep, ResetNoKeep };
struct Step {
    Op op;
    int32_t arg;   // value to push/replace, index to peek/replace, n to copy, new capacity
    int32_t arg2;  // replacement value
    int32_t result;  // bool as 0/1, popped/peeked value (-1: none), or the number copied
    std::vector<int32_t> contents;
    int32_t write;
};

TEST(RingQueue, ScriptedSessionsKeepOrderAcrossWrap) {
    const Step steps[] = {
        {Op::Pop, 0, 0, -1, {}, 0},
        {Op::Push, 1, 0, 1, {1}, 1},
        {Op::Push, 2, 0, 1, {1, 2}, 2},
        {Op::Push, 3, 0, 1, {1, 2, 3}, 0},
        {Op::Push, 4, 0, 0, {1, 2, 3}, 0},       // full
        {Op::Pop, 0, 0, 1, {2, 3}, 0},
        {Op::Push, 4, 0, 1, {2, 3, 4}, 1},       // landed in slot 0
        {Op::Peek, 2, 0, 4, {2, 3, 4}, 1},       // newest after the wrap
        {Op::Peek, 3, 0, -1, {2, 3, 4}, 1},      // i == count
        {Op::Replace, 3, 9, 0, {2, 3, 4}, 1},
        {Op::Replace, 2, 40, 1, {2, 3, 40}, 1},  // slot 0 after the wrap
        {Op::Replace, 0, 0, 1, {0, 3, 40}, 1},   // a placeholder keeps its place
        {Op::CopyOutKeep, 8, 0, 3, {0, 3, 40}, 1},
        {Op::Pop, 0, 0, 0, {3, 40}, 1},      // the placeholder
        {Op::Push, 5, 0, 1, {3, 40, 5}, 2},
        {Op::CopyOutRemove, 2, 0, 2, {5}, 2},    // two pieces: slots 2, 0
        {Op::Push, 6, 0, 1, {5, 6}, 0},
        {Op::Push, 7, 0, 1, {5, 6, 7}, 1},
        {Op::GrowKeep, 5, 0, 1, {5, 6, 7}, 3},   // wrapped contents move to the start
        {Op::Push, 8, 0, 1, {5, 6, 7, 8}, 4},
        {Op::Push, 9, 0, 1, {5, 6, 7, 8, 9}, 0},
        {Op::Push, 10, 0, 0, {5, 6, 7, 8, 9}, 0},
        {Op::GrowKeep, 5, 0, 1, {5, 6, 7, 8, 9}, 0},  // same capacity, keep: nothing
        {Op::ResetNoKeep, 5, 0, 1, {}, 0},             // same capacity, no keep: emptied
        {Op::Push, 11, 0, 1, {11}, 1},
        {Op::ResetNoKeep, 2, 0, 1, {}, 0},             // new capacity, no keep
        {Op::Push, 12, 0, 1, {12}, 1},
    };
    RingQueue<int32_t> q;
    ASSERT_TRUE(q.Allocate(3));
    int n = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(::testing::Message() << "step " << n++);
        int32_t got = 0;
        int32_t out = -1;
        switch (s.op) {
        case Op::Push: got = q.Push(s.arg); break;
        case Op::Pop: {
            int32_t value = 77;
            if (q.Pop(value)) {
                got = value;
            } else {
                EXPECT_EQ(value, 77);  // untouched on failure
                got = -1;
            }
            break;
        }
        case Op::Peek: got = q.PeekAt(out, s.arg) ? out : -1; break;
        case Op::Replace: got = q.ReplaceAt(s.arg2, s.arg); break;
        case Op::CopyOutKeep:
        case Op::CopyOutRemove: {
            std::vector<int32_t> before = Contents(q);
            std::vector<int32_t> buf(size_t(s.arg) + 1, -5);
            got = q.CopyOut(buf.data(), s.arg, s.op == Op::CopyOutRemove);
            for (int32_t i = 0; i < got; ++i)
                EXPECT_EQ(buf[size_t(i)], before[size_t(i)]);
            EXPECT_EQ(buf[size_t(got)], -5);
            break;
        }
        case Op::GrowKeep: got = q.SetCapacity(s.arg, true); break;
        case Op::ResetNoKeep: got = q.SetCapacity(s.arg, false); break;
        }
        EXPECT_EQ(got, s.result);
        EXPECT_EQ(Contents(q), s.contents);
        EXPECT_EQ(q.Count(), int32_t(s.contents.size()));
        EXPECT_EQ(q.WriteIndex(), s.write);
        EXPECT_EQ(q.WriteIndex(), (q.ReadIndex() + q.Count()) % q.Capacity());
    }
}

TEST(RingQueue, PopDeliversOldestFirstAndReplacementInPlace) {
    RingQueue<int32_t> q;
    ASSERT_TRUE(q.Allocate(4));
    for (int32_t v : {1, 2, 3})
        ASSERT_TRUE(q.Push(v));
    ASSERT_TRUE(q.ReplaceAt(0, 1));
    int32_t x = -1;
    std::vector<int32_t> popped;
    while (q.Pop(x))
        popped.push_back(x);
    EXPECT_EQ(popped, (std::vector<int32_t>{1, 0, 3}));
}

TEST(RingQueue, QueueWithoutStorageRefusesEverything) {
    RingQueue<void*> q;
    q.Clear();
    void* p = &q;
    EXPECT_FALSE(q.Push(p));
    EXPECT_FALSE(q.Pop(p));
    EXPECT_EQ(p, static_cast<void*>(&q));
    EXPECT_FALSE(q.PeekAt(p, 0));
    EXPECT_FALSE(q.ReplaceAt(p, 0));
    EXPECT_EQ(q.CopyOut(&p, 4, true), 0);

    EXPECT_TRUE(q.Allocate(0));
    EXPECT_EQ(q.Capacity(), 0);
    EXPECT_FALSE(q.Push(p));

    // The loading thread's deferred-deletion queue starts this way and grows on demand.
    ASSERT_TRUE(q.SetCapacity(1024, true));
    EXPECT_TRUE(q.Push(p));
    EXPECT_EQ(q.Count(), 1);
    q.Release();
    EXPECT_EQ(q.Capacity(), 0);
    EXPECT_EQ(q.Count(), 0);
    EXPECT_FALSE(q.Push(p));
}

TEST(RingQueue, ShrinkKeepsOldestAndStaysConsistent) {
    RingQueue<int32_t> q;
    ASSERT_TRUE(q.Allocate(4));
    for (int32_t v : {1, 2, 3, 4})
        ASSERT_TRUE(q.Push(v));
    int32_t x = 0;
    ASSERT_TRUE(q.Pop(x));
    ASSERT_TRUE(q.Push(5));  // wrapped: 2 3 4 5
    ASSERT_TRUE(q.SetCapacity(2, true));
    EXPECT_EQ(Contents(q), (std::vector<int32_t>{2, 3}));
    EXPECT_FALSE(q.Push(6));
    ASSERT_TRUE(q.Pop(x));
    EXPECT_EQ(x, 2);
    ASSERT_TRUE(q.Push(6));  // must land inside the array (slot 0)
    EXPECT_EQ(Contents(q), (std::vector<int32_t>{3, 6}));
}

// Three-word records as the handle manager keeps them.
struct Entry {
    void* container;
    uint32_t stamp;
    uint32_t index;
};

TEST(RingQueue, MatchesDequeOverLongRandomSessions) {
    RingQueue<Entry> q;
    ASSERT_TRUE(q.Allocate(7));
    std::deque<uint32_t> model;
    uint32_t seed = 12345;
    for (uint32_t step = 0; step < 20000; ++step) {
        seed = seed * 1664525u + 1013904223u;
        uint32_t r = seed >> 24;
        if (r < 120) {
            bool ok = q.Push(Entry{nullptr, step, step * 3});
            ASSERT_EQ(ok, model.size() < size_t(q.Capacity()));
            if (ok)
                model.push_back(step);
        } else if (r < 240) {
            Entry e{};
            bool ok = q.Pop(e);
            ASSERT_EQ(ok, !model.empty());
            if (ok) {
                ASSERT_EQ(e.stamp, model.front());
                ASSERT_EQ(e.index, model.front() * 3);
                model.pop_front();
            }
        } else if (q.Capacity() < 200) {
            ASSERT_TRUE(q.SetCapacity(q.Capacity() + 5, true));
        }
        ASSERT_EQ(q.Count(), int32_t(model.size()));
    }
}

// A memory layer that refuses every allocation while it is installed.
class RefusingLayer : public Kestle::MemoryInterface {
public:
    RefusingLayer() { InsertAbove(Kestle::GetMemoryInterface()); }
    ~RefusingLayer() override { Remove(); }
    void* Allocate(uint32_t, size_t, Kestle::Allocator*, void*, const char*, const char*, uint32_t,
                   const char*) override {
        return nullptr;
    }
    void* AllocateAligned(uint32_t, size_t, size_t, Kestle::Allocator*, void*, const char*, const char*, uint32_t,
                          const char*) override {
        return nullptr;
    }
};

TEST(RingQueue, FailedAllocationKeepsTheQueueAsItWas) {
    RingQueue<int32_t> q;
    ASSERT_TRUE(q.Allocate(3));
    for (int32_t v : {1, 2, 3})
        ASSERT_TRUE(q.Push(v));
    int32_t x = 0;
    ASSERT_TRUE(q.Pop(x));
    ASSERT_TRUE(q.Push(4));  // wrapped: 2 3 4
    {
        RefusingLayer refuse;
        EXPECT_FALSE(q.SetCapacity(8, true));
        EXPECT_EQ(q.Capacity(), 3);
        EXPECT_EQ(Contents(q), (std::vector<int32_t>{2, 3, 4}));
        EXPECT_FALSE(q.SetCapacity(8, false));
        EXPECT_EQ(Contents(q), (std::vector<int32_t>{2, 3, 4}));

        RingQueue<int32_t> fresh;
        EXPECT_FALSE(fresh.Allocate(16));
        EXPECT_EQ(fresh.Capacity(), 0);
        EXPECT_FALSE(fresh.Push(1));
    }
    ASSERT_TRUE(q.SetCapacity(8, true));
    EXPECT_EQ(Contents(q), (std::vector<int32_t>{2, 3, 4}));
}

} // namespace
