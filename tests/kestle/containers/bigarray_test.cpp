#include "kestle/containers/bigarray.h"

#include "kestle/containers/containerfault.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

using Core = BigArray<void>;

std::vector<uint32_t> Contents(const BigArray<uint32_t>& a) { return {a.begin(), a.end()}; }

TEST(BigArray, NewWordAndGrowth) {
    BigArray<uint32_t> a;
    EXPECT_EQ(a.GetControlWord(), 0xC0000000u);
    EXPECT_EQ(a.GetData(), nullptr);
    const uint32_t expected[] = {4, 8, 12, 16, 24, 36, 54, 81, 121, 181, 271, 406, 609, 913, 1369, 2053};
    uint32_t capacity = 0;
    for (uint32_t e : expected) {
        capacity = Core::NextCapacity(capacity);
        EXPECT_EQ(capacity, e);
    }
    EXPECT_EQ(Core::NextCapacity(0x1FFFFFF0u), 0x1FFFFFFFu);
    std::vector<uint32_t> seen;
    for (uint32_t i = 0; i < 40; ++i) {
        ASSERT_EQ(a.PushBack(i), i + 1);
        if (seen.empty() || seen.back() != a.GetCapacity())
            seen.push_back(a.GetCapacity());
    }
    EXPECT_EQ(seen, (std::vector<uint32_t>{4, 8, 12, 16, 24, 36, 54}));
    EXPECT_EQ(a.GetControlWord(), 0xC0000000u | 54u);
}

TEST(BigArray, StorageBitsAndCopy) {
    uint32_t outside[3] = {1, 2, 3};
    BigArray<uint32_t> a;
    a.SetKeepOrder(true);
    ASSERT_TRUE(a.SetStorage(outside, 3, 3, false, false));
    EXPECT_EQ(a.GetControlWord(), 0x20000000u | 3u);
    EXPECT_FALSE(a.OwnsStorage());
    a.PushBack(4);
    EXPECT_NE(a.GetData(), outside);
    EXPECT_EQ(a.GetControlWord(), 0xE0000000u | 7u);
    EXPECT_EQ(Contents(a), (std::vector<uint32_t>{1, 2, 3, 4}));
    a.Remove(0);
    EXPECT_EQ(Contents(a), (std::vector<uint32_t>{2, 3, 4}));
    a.SetKeepOrder(false);
    a.Remove(0);
    EXPECT_EQ(Contents(a), (std::vector<uint32_t>{4, 3}));

    BigArray<uint32_t> empty;
    a.SetKeepOrder(true);
    ASSERT_TRUE(a.CopyFrom(empty));
    EXPECT_EQ(a.GetData(), nullptr);
    EXPECT_EQ(a.GetControlWord(), 0xE0000000u);

    BigArray<uint32_t> b;
    b.PushBack(9);
    b.PushBack(9);
    ASSERT_TRUE(a.CopyFrom(b));
    EXPECT_TRUE(a.RemoveValue(9));
    EXPECT_EQ(Contents(a), (std::vector<uint32_t>{9}));
    EXPECT_FALSE(empty.RemoveValue(9));
    a.Swap(b);
    EXPECT_EQ(a.GetSize(), 2u);
    EXPECT_EQ(b.GetControlWord(), 0xE0000000u | 2u);
}

TEST(BigArray, RefusesCapacityPastTwentyNineBits) {
    static int faults;
    faults = 0;
    auto previous = Kestle::SetContainerFaultHandler([](const char*, const char*, unsigned) { ++faults; });
    BigArray<uint32_t> a;
    a.PushBack(1);
    void* block = a.GetData();
    EXPECT_FALSE(a.SetStorage(nullptr, 0, 0x20000000u, true, true));
    EXPECT_FALSE(a.Reserve(0x20000000u));
    EXPECT_EQ(a.GetData(), block);
    EXPECT_EQ(a.GetControlWord(), 0xC0000004u);
    EXPECT_EQ(faults, 2);
    Kestle::SetContainerFaultHandler(previous);
}

TEST(BigArray, RandomOperationsMatchModel) {
    for (uint32_t seed : {5u, 6u, 7u}) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        BigArray<uint32_t> a;
        BigArray<uint32_t> other;
        std::vector<uint32_t> m;
        std::vector<uint32_t> mo;
        uint32_t capacity = 0;
        uint32_t otherCapacity = 0;
        bool ordered = false;
        for (int step = 0; step < 3000; ++step) {
            const uint32_t op = rng() % 8;
            const uint32_t value = rng() % 40;
            const uint32_t size = uint32_t(m.size());
            if (op <= 2) {
                if (capacity < size + 1)
                    capacity = Core::NextCapacity(capacity);
                m.push_back(value);
                ASSERT_EQ(a.PushBack(value), size + 1);
            } else if (op == 3 && size) {
                const uint32_t at = rng() % size;
                if (ordered) {
                    m.erase(m.begin() + at);
                } else {
                    m[at] = m.back();
                    m.pop_back();
                }
                a.Remove(at);
            } else if (op == 4) {
                auto it = std::find(m.begin(), m.end(), value);
                const bool present = it != m.end();
                if (present) {
                    if (ordered) {
                        m.erase(it);
                    } else {
                        *it = m.back();
                        m.pop_back();
                    }
                }
                ASSERT_EQ(a.RemoveValue(value), present);
            } else if (op == 5) {
                ordered = !ordered;
                a.SetKeepOrder(ordered);
            } else if (op == 6) {
                if (mo.empty())
                    capacity = 0;
                else if (capacity < mo.size())
                    capacity = uint32_t(mo.size());
                m = mo;
                ASSERT_TRUE(a.CopyFrom(other));
            } else if (op == 7) {
                std::swap(m, mo);
                std::swap(capacity, otherCapacity);
                a.Swap(other);
                const bool otherOrdered = other.KeepsOrder();
                other.SetKeepOrder(ordered);
                a.SetKeepOrder(otherOrdered);
                ordered = otherOrdered;
            }
            ASSERT_EQ(Contents(a), m) << "step " << step;
            ASSERT_EQ(a.GetCapacity(), capacity) << "step " << step;
            ASSERT_EQ(a.GetControlWord(), 0xC0000000u | (ordered ? 0x20000000u : 0u) | capacity);
            ASSERT_EQ(Contents(other), mo);
            ASSERT_EQ(other.GetCapacity(), otherCapacity);
        }
    }
}

} // namespace
