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

struct BigModel {
    std::vector<uint32_t> values;
    uint32_t capacity = 0;
    uint32_t flags = 0xC0000000u; // bits 29-31

    uint32_t Word() const { return flags | capacity; }
    void Own() { flags |= 0xC0000000u; }
    void Remove(uint32_t index) {
        if (flags & 0x20000000u) {
            values.erase(values.begin() + index);
        } else {
            values[index] = values.back();
            values.pop_back();
        }
    }
};

TEST(BigArray, RandomOperationsMatchModel) {
    for (uint32_t seed : {5u, 6u, 7u}) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        BigArray<uint32_t> arrays[2];
        BigModel models[2];
        uint32_t external[24];
        for (int step = 0; step < 3000; ++step) {
            const int which = rng() % 2;
            BigArray<uint32_t>& a = arrays[which];
            BigModel& m = models[which];
            const uint32_t op = rng() % 9;
            const uint32_t value = rng() % 40;
            const uint32_t size = uint32_t(m.values.size());
            switch (op) {
            case 0:
            case 1:
            case 2:
                if (m.capacity < size + 1) {
                    m.capacity = Core::NextCapacity(m.capacity);
                    m.Own();
                }
                m.values.push_back(value);
                ASSERT_EQ(a.PushBack(value), size + 1);
                break;
            case 3:
                if (size) {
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
                        m.Remove(at);
                        a.Remove(at);
                    }
                }
                break;
            case 4: {
                auto it = std::find(m.values.begin(), m.values.end(), value);
                const bool present = it != m.values.end();
                if (present)
                    m.Remove(uint32_t(it - m.values.begin()));
                ASSERT_EQ(a.RemoveValue(value), present);
                break;
            }
            case 5: {
                const bool keep = rng() % 2;
                m.flags = keep ? (m.flags | 0x20000000u) : (m.flags & ~0x20000000u);
                a.SetKeepOrder(keep);
                break;
            }
            case 6: {
                const BigModel& o = models[1 - which];
                if (o.values.empty()) {
                    m.capacity = 0;
                    m.Own();
                } else if (m.capacity < o.values.size()) {
                    m.capacity = uint32_t(o.values.size());
                    m.Own();
                }
                m.values = o.values;
                ASSERT_TRUE(a.CopyFrom(arrays[1 - which]));
                break;
            }
            case 7:
                std::swap(models[0], models[1]);
                arrays[0].Swap(arrays[1]);
                break;
            case 8: { // adopt someone else's buffer, sometimes
                if (rng() % 4 || arrays[1 - which].GetData() == external)
                    break;
                const uint32_t n = rng() % 25;
                for (uint32_t i = 0; i < n; ++i)
                    external[i] = rng() % 40;
                m.values.assign(external, external + n);
                m.capacity = n;
                m.flags &= 0x20000000u;
                ASSERT_TRUE(a.SetStorage(external, n, n, false, false));
                break;
            }
            }
            for (int k = 0; k < 2; ++k) {
                ASSERT_EQ(Contents(arrays[k]), models[k].values) << "step " << step << " op " << op;
                ASSERT_EQ(arrays[k].GetControlWord(), models[k].Word()) << "step " << step << " op " << op;
            }
        }
    }
}

} // namespace
