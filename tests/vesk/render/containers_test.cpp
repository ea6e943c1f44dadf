#include "vesk/render/hashtable.h"
#include "vesk/render/itemarray.h"
#include "vesk/render/slotarray.h"

#include "vesk/support/hostmemory.h"
#include "vesk/system/playermemory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace Vesk;
using VeskTest::Host;
using VeskTest::LibraryScope;

char* Copy(const std::string& text) {
    char* p = static_cast<char*>(PlayerMemory::Allocate(nullptr, nullptr, text.size() + 1));
    std::memcpy(p, text.c_str(), text.size() + 1);
    return p;
}

void* Value(uintptr_t v) { return reinterpret_cast<void*>(v); }

TEST(HashTable, IntegerVariantsAgainstAMap) {
    LibraryScope library;
    std::unique_ptr<HashTable> tables[] = {std::make_unique<IntegerHashTable>(),
                                           std::make_unique<ScatteredHashTable>(),
                                           std::make_unique<PointerHashTable>(),
                                           std::make_unique<AddressBlockHashTable>()};
    for (auto& table : tables) {
        ASSERT_TRUE(table->Create(nullptr, 3));
        std::map<uintptr_t, uintptr_t> model;
        std::mt19937 random(7);
        for (int step = 0; step < 4000; ++step) {
            const uintptr_t key = 1 + random() % 300 * 8;
            switch (random() % 3) {
            case 0:
            case 1:
                ASSERT_TRUE(table->Set(key, Value(step + 1)));
                model[key] = static_cast<uintptr_t>(step + 1);
                break;
            default:
                ASSERT_EQ(table->Remove(key), model.erase(key) == 1);
            }
            ASSERT_EQ(table->entryCount, model.size());
        }
        for (uintptr_t key = 1; key < 2500; key += 8) {
            void* value = nullptr;
            const auto it = model.find(key);
            ASSERT_EQ(table->Find(key, &value), it != model.end()) << key;
            if (it != model.end()) {
                EXPECT_EQ(value, Value(it->second));
            }
        }
        EXPECT_LT(table->entryCount, table->bucketCount) << "grows as entries reach the bucket count";
        uintptr_t sum = 0;
        table->ForEachValue([](void* v, void* s) { *static_cast<uintptr_t*>(s) += reinterpret_cast<uintptr_t>(v); },
                            &sum);
        uintptr_t want = 0;
        for (const auto& kv : model)
            want += kv.second;
        EXPECT_EQ(sum, want);
        table->Clear();
        EXPECT_EQ(table->entryCount, 0u);
    }
}

TEST(HashTable, PointerTablesRoundToPowersOfTwoAndRefuseNull) {
    LibraryScope library;
    PointerHashTable table;
    ASSERT_TRUE(table.Create(nullptr));
    EXPECT_EQ(table.bucketCount, 16u);
    EXPECT_FALSE(table.Set(0, Value(1)));
    EXPECT_EQ(NextPowerOfTwo(0), 1u);
    EXPECT_EQ(NextPowerOfTwo(64), 64u);
    EXPECT_EQ(NextPowerOfTwo(65), 128u);
    for (uintptr_t k = 1; k <= 16; ++k)
        table.Set(k * 64, Value(k));
    EXPECT_EQ(table.bucketCount, 32u) << "2n";

    AddressBlockHashTable blocks;
    ASSERT_TRUE(blocks.Create(nullptr, 8));
    AddressBlockHashTable::AddressBlock block{0x100000, 0x100400};
    blocks.Set(block.start, &block);
    EXPECT_TRUE(blocks.FindBlock(0x100000));
    EXPECT_TRUE(blocks.FindBlock(0x1003FF));
    EXPECT_FALSE(blocks.FindBlock(0x100400));
}

TEST(HashTable, TextKeysOwnedByTheTableAreFreedWhenReplaced) {
    LibraryScope library;
    {
        TextHashTable table(HashTable::kOwnsKeys | HashTable::kNoCase);
        ASSERT_TRUE(table.Create(nullptr, 5));
        const int64_t before = Host().live;
        ASSERT_TRUE(table.Set(reinterpret_cast<uintptr_t>(Copy("Alpha")), Value(1)));
        ASSERT_TRUE(table.Set(reinterpret_cast<uintptr_t>(Copy("ALPHA")), Value(2)));
        EXPECT_EQ(table.entryCount, 1u);
        EXPECT_EQ(Host().live - before, 2) << "the replaced key was freed (a node and one key remain)";
        void* value = nullptr;
        EXPECT_TRUE(table.Find(reinterpret_cast<uintptr_t>("alpha"), &value));
        EXPECT_EQ(value, Value(2));
        EXPECT_FALSE(table.Set(0, Value(3))) << "a missing text has no hash";
        EXPECT_FALSE(table.Find(0, &value));
        EXPECT_TRUE(table.Remove(reinterpret_cast<uintptr_t>("aLpHa")));
        EXPECT_EQ(Host().live, before);
        for (int i = 0; i < 50; ++i)
            table.Set(reinterpret_cast<uintptr_t>(Copy("k" + std::to_string(i))), Value(i));
    }
    TextHashTable exact;
    ASSERT_TRUE(exact.Create(nullptr, 5));
    exact.Set(reinterpret_cast<uintptr_t>("Name"), Value(1));
    EXPECT_FALSE(exact.Find(reinterpret_cast<uintptr_t>("name"), nullptr)) << "case matters without kNoCase";
    EXPECT_TRUE(exact.Find(reinterpret_cast<uintptr_t>("Name"), nullptr));
}

TEST(HashTable, ThreeLetterTablesNeverGrow) {
    LibraryScope library;
    ThreeLetterHashTable table;
    ASSERT_TRUE(table.Create(nullptr, 7));
    std::vector<std::string> keys;
    for (int i = 0; i < 40; ++i)
        keys.push_back("key" + std::to_string(i));
    for (size_t i = 0; i < keys.size(); ++i)
        ASSERT_TRUE(table.Set(reinterpret_cast<uintptr_t>(keys[i].c_str()), Value(i + 1)));
    EXPECT_EQ(table.bucketCount, 7u);
    EXPECT_EQ(table.entryCount, 40u);
    for (size_t i = 0; i < keys.size(); ++i) {
        void* value = nullptr;
        ASSERT_TRUE(table.Find(reinterpret_cast<uintptr_t>(keys[i].c_str()), &value));
        EXPECT_EQ(value, Value(i + 1));
    }
}

TEST(HashTable, OutOfMemoryKeepsTheTable) {
    LibraryScope library;
    IntegerHashTable table;
    ASSERT_TRUE(table.Create(nullptr, 2));
    ASSERT_TRUE(table.Set(1, Value(1)));
    Host().failAfter = 1; // the node, then the bigger bucket array fails
    EXPECT_TRUE(table.Set(2, Value(2))) << "a failed rehash still counts as success";
    EXPECT_EQ(table.bucketCount, 2u);
    Host().failAfter = 0;
    EXPECT_FALSE(table.Set(3, Value(3)));
    Host().failAfter = -1;
    EXPECT_EQ(table.entryCount, 2u);
    EXPECT_TRUE(table.Find(2, nullptr));
    IntegerHashTable none;
    Host().failAfter = 0;
    EXPECT_FALSE(none.Create(nullptr, 4));
    Host().failAfter = -1;
    EXPECT_EQ(none.bucketCount, 0u);
    EXPECT_FALSE(none.Set(1, Value(1)));
}

TEST(SlotArray, HolesAreReusedAgainstAModel) {
    LibraryScope library;
    SlotArray slots;
    int items[8];
    for (int& i : items)
        ASSERT_TRUE(slots.Add(&i));
    EXPECT_EQ(slots.length, 8u);
    EXPECT_TRUE(slots.Remove(&items[7]));
    EXPECT_EQ(slots.length, 7u) << "removing the last shortens";
    EXPECT_TRUE(slots.Remove(&items[2]));
    EXPECT_EQ(slots.length, 7u);
    EXPECT_EQ(slots.firstFree, 2u);
    EXPECT_FALSE(slots.Remove(&items[2]));
    ASSERT_TRUE(slots.Add(&items[7]));
    EXPECT_EQ(slots.IndexOf(&items[7]), 2) << "the hole is filled";
    EXPECT_EQ(slots.firstFree, 7u);
    slots.Set(100, &items[0]);
    EXPECT_EQ(slots.length, 7u);

    std::vector<void*> model;
    std::mt19937 random(11);
    int pool[64];
    SlotArray s;
    for (int step = 0; step < 3000; ++step) {
        void* p = &pool[random() % 64];
        if (random() % 2) {
            ASSERT_TRUE(s.Add(p));
            auto hole = std::find(model.begin(), model.end(), nullptr);
            if (hole != model.end())
                *hole = p;
            else
                model.push_back(p);
        } else {
            auto it = std::find(model.begin(), model.end(), p);
            ASSERT_EQ(s.Remove(p), it != model.end());
            if (it != model.end()) {
                *it = nullptr;
                if (it + 1 == model.end())
                    model.pop_back();
            }
        }
        ASSERT_EQ(s.length, model.size());
        for (uint32_t i = 0; i < s.length; ++i)
            ASSERT_EQ(s.At(i), model[i]);
    }
}

TEST(ItemArray, GrowsByTheRuleAndRefusesOverflow) {
    LibraryScope library;
    ItemArray items;
    ASSERT_TRUE(items.Init(nullptr, 6, 0));
    EXPECT_EQ(items.itemSize, 8u);
    const char six[6] = {'a', 'b', 'c', 'd', 'e', 'f'};
    std::vector<uint32_t> capacities;
    for (int i = 0; i < 100; ++i) {
        ASSERT_NE(items.AppendCopy(six), nullptr);
        if (capacities.empty() || capacities.back() != items.capacity)
            capacities.push_back(items.capacity);
    }
    EXPECT_EQ(capacities, (std::vector<uint32_t>{16, 36, 76, 156}));
    EXPECT_EQ(std::memcmp(items.At(99), six, 6), 0);
    Host().failAfter = 0;
    for (int i = 100; i < 156; ++i)
        ASSERT_NE(items.AppendNew(), nullptr);
    EXPECT_EQ(items.AppendNew(), nullptr) << "growth fails";
    Host().failAfter = -1;
    EXPECT_EQ(items.count, 156u);

    void* buffer = nullptr;
    uint32_t capacity = 0x7FFFFFFF;
    EXPECT_FALSE(GrowBuffer(nullptr, 4, &buffer, &capacity));
    EXPECT_EQ(capacity, 0x7FFFFFFFu);
    EXPECT_EQ(buffer, nullptr);
}

} // namespace
