#include "qv/common/hashtable.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <unordered_map>

using namespace qv::common;

namespace {

template <typename Map>
void ExpectCounts(const Map& map)
{
    ASSERT_EQ(map.GetFirstTableCount() + map.GetSecondTableCount(), map.Count());
    uint32_t slots = map.GetSlotCount();
    ASSERT_GE(slots, 16u);
    ASSERT_EQ(slots & (slots - 1), 0u);
    ASSERT_EQ(map.GetTotalSlots(), 2 * slots);
}

template <typename C>
std::basic_string<C> RandomKey(std::mt19937& random)
{
    std::basic_string<C> key;
    int length = 1 + static_cast<int>(random() % 6);
    for (int i = 0; i < length; ++i) {
        if constexpr (sizeof(C) == 1)
            key.push_back(static_cast<C>("aZ\xE9\x80z0"[random() % 6]));
        else
            key.push_back(static_cast<C>(u"aZ\u00E9\u4E2Dz0"[random() % 6]));
    }
    return key;
}

template <typename C>
void RunAgainstModel()
{
    std::mt19937 random(sizeof(C) * 17);
    HashTable<const C*, void*> map;
    std::unordered_map<std::basic_string<C>, void*> model;
    uint32_t lastSlots = map.GetSlotCount();
    for (int step = 0; step < 100000; ++step) {
        std::basic_string<C> key = RandomKey<C>(random);
        void* value = reinterpret_cast<void*>(static_cast<uintptr_t>(step + 1));
        switch (random() % 3) {
        case 0:
            map.Set(key.c_str(), value);
            model[key] = value;
            break;
        case 1: {
            void* got = reinterpret_cast<void*>(uintptr_t(0xdead));
            auto it = model.find(key);
            ASSERT_EQ(map.Get(key.c_str(), got), it != model.end()) << step;
            ASSERT_EQ(got, it != model.end() ? it->second : reinterpret_cast<void*>(uintptr_t(0xdead))) << step;
            break;
        }
        case 2:
            map.Remove(key.c_str());
            model.erase(key);
            break;
        }
        ASSERT_EQ(map.Count(), static_cast<int>(model.size()));
        if (map.GetSlotCount() != lastSlots) {
            ASSERT_EQ(map.GetSlotCount() % lastSlots, 0u);  // only ever doubles
            lastSlots = map.GetSlotCount();
        }
        if (step % 997 == 0)
            ExpectCounts(map);
    }
    for (const auto& [key, value] : model) {
        void* got = nullptr;
        ASSERT_TRUE(map.Get(key.c_str(), got));
        EXPECT_EQ(got, value);
    }
}

} // namespace

TEST(HashTable, RandomOperationsMatchUnorderedMap8)
{
    RunAgainstModel<char>();
}

TEST(HashTable, RandomOperationsMatchUnorderedMap16)
{
    RunAgainstModel<char16_t>();
}

TEST(HashTable, GoldenHashes)
{
    struct Case {
        const char* key;
        uint32_t first;
        uint32_t second;
    } cases[] = {
        {"", 0x1505, 0},
        {"a", 0x2b5c4, 0x61},
        {"ab", 0x596e26, 0x611841},
        {"\xE9", 0xfffd4a4c, 0xffffffe9},  // bytes enter as signed values
        {"key\xE9x", 0xf4e87f83, 0xfa7a5f8e},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StandardHashHelper::First(c.key), c.first) << c.key;
        EXPECT_EQ(StandardHashHelper::Second(c.key), c.second) << c.key;
    }
    EXPECT_EQ(StandardHashHelper::First(u"\u00E9"), 0x2b54cu);  // 16-bit units are unsigned
    EXPECT_EQ(StandardHashHelper::Second(u"\u00E9"), 0xe9u);
    EXPECT_EQ(StandardHashHelper::First(u"\u4E2Dab"), 0xcb00a6bu);
    EXPECT_EQ(StandardHashHelper::Second(u"\u4E2Dab"), 0x7f431feeu);
}

// Keys whose first hashes all land in slot 0 of a new map force displacement into the
// second table and then growth.
TEST(HashTable, ForcedCollisionsDisplaceAndGrow)
{
    std::vector<std::string> keys;
    for (int i = 0; keys.size() < 40; ++i) {
        std::string key = "k" + std::to_string(i);
        if (StandardHashHelper::First(key.c_str()) % 16 == 0)
            keys.push_back(key);
    }
    HashTable<const char*, int*> map;
    std::vector<int> values(keys.size());
    for (size_t i = 0; i < keys.size(); ++i) {
        map.Set(keys[i].c_str(), &values[i]);
        ExpectCounts(map);
        if (i == 1) {
            EXPECT_EQ(map.GetFirstTableCount(), 1);  // the first moved to the second table
            EXPECT_EQ(map.GetSecondTableCount(), 1);
        }
    }
    EXPECT_GT(map.GetSlotCount(), 16u);
    for (size_t i = 0; i < keys.size(); ++i) {
        int* got = nullptr;
        ASSERT_TRUE(map.Get(keys[i].c_str(), got)) << keys[i];
        EXPECT_EQ(got, &values[i]);
    }
    uint32_t grown = map.GetSlotCount();
    for (const std::string& key : keys)
        map.Remove(key.c_str());
    EXPECT_EQ(map.Count(), 0);
    EXPECT_EQ(map.GetFirstTableCount(), 0);
    EXPECT_EQ(map.GetSecondTableCount(), 0);
    EXPECT_EQ(map.GetSlotCount(), grown);  // never shrinks
}

TEST(HashTable, EdgeCasesAndIteration)
{
    HashTable<const char*, void*> map;
    void* out = &map;
    EXPECT_FALSE(map.Get("absent", out));
    EXPECT_EQ(out, &map);  // untouched
    map.Remove("absent");
    EXPECT_EQ(map.Count(), 0);

    int a = 0, b = 0;
    map.Set("Key", &a);
    map.Set("key", &b);  // differs in case only
    map.Set("Kex", &b);  // differs after the first character
    EXPECT_EQ(map.Count(), 3);
    map.Set("Key", &b);
    EXPECT_EQ(map.Count(), 3);
    ASSERT_TRUE(map.Get("Key", out));
    EXPECT_EQ(out, &b);

    for (int i = 0; i < 1000; ++i)
        map.Set(("n" + std::to_string(i)).c_str(), &a);
    for (int i = 0; i < 1000; i += 3)
        map.Remove(("n" + std::to_string(i)).c_str());
    std::set<std::string> live = {"Key", "key", "Kex"};
    for (int i = 0; i < 1000; ++i) {
        if (i % 3 != 0)
            live.insert("n" + std::to_string(i));
    }
    std::set<std::string> seen;
    HashTable<const char*, void*>::Iterator it(map);
    bool inSecond = false;
    int visited = 0;
    while (it.Next()) {
        EXPECT_TRUE(!inSecond || it.IsInSecondTable());  // the first table comes first
        inSecond = it.IsInSecondTable();
        EXPECT_TRUE(seen.insert(it.GetKey()).second) << it.GetKey();
        ++visited;
    }
    EXPECT_FALSE(it.Next());
    EXPECT_EQ(seen, live);
    EXPECT_EQ(visited, map.Count());
}

TEST(HashTableDeathTest, NullKeyIsFatal)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    HashTable<const char16_t*, void*> map;
    EXPECT_DEATH(map.Set(nullptr, nullptr), "invariant");
}
