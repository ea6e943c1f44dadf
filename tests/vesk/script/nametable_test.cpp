#include "vesk/support/scriptharness.h"

#include "vesk/core/playercontext.h"
#include "vesk/render/hashtable.h"
#include "vesk/script/nametable.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace Vesk;
using VeskTest::ScriptCore;

TEST(NameTable, PearsonHash) {
    EXPECT_EQ(NameTable::Hash(""), 0u);
    // One byte: h1 = c, h2 = c + 1.
    EXPECT_EQ(NameTable::Hash("a"), (97u << 8) | 98u);
    // Two bytes: T[0x61 ^ 0x62] = T[3] = 207, T[0x62 ^ 0x62] = T[0] = 9.
    EXPECT_EQ(NameTable::Hash("ab"), (207u << 8) | 9u);
    EXPECT_EQ(NameTable::Hash(nullptr), 0u);
}

TEST(NameTable, CanonicalIntegerRows) {
    struct Row {
        const char* text;
        bool canonical;
        int32_t value;
    };
    const Row rows[] = {{"0", true, 0},         {"7", true, 7},         {"-12", true, -12},
                        {"007", false, 0},      {"-0", false, 0},       {"-", false, 0},
                        {"+5", false, 0},       {"1.0", false, 0},      {"", false, 0},
                        {"2147483647", true, INT32_MAX}, {"-2147483648", true, INT32_MIN},
                        {"2147483648", false, 0}, {"4294967296", false, 0}, {"12a", false, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        int32_t value = 99;
        EXPECT_EQ(ParseCanonicalInteger(row.text, &value), row.canonical);
        if (row.canonical) {
            EXPECT_EQ(value, row.value);
        }
    }
}

TEST(NameTable, InternSharesEntriesAndReleaseFrees) {
    ScriptCore s;
    NameTable* table = s.core.context.names;
    const uint32_t before = table->count;
    NameEntry* a = s.Name("someName");
    NameEntry* b = s.Name("someName");
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->References(), 2u);
    EXPECT_EQ(table->count, before + 1);
    a->Release();
    EXPECT_EQ(table->count, before + 1);
    b->Release();
    EXPECT_EQ(table->count, before);
    EXPECT_EQ(InternName(nullptr, &s.core), nullptr);
    // A freed entry leaves the recent-text cache: interning again makes a new one.
    NameEntry* again = s.Name("someName");
    EXPECT_EQ(again->References(), 1u);
    EXPECT_STREQ(again->text, "someName");
    again->Release();
}

TEST(NameTable, NumericNamesAndPathFlags) {
    ScriptCore s;
    NameEntry* five = s.Name("5");
    NameEntry* index = InternIndex(5, &s.core);
    EXPECT_EQ(five, index);
    EXPECT_TRUE(five->IsNumeric());
    EXPECT_EQ(five->value, 5);
    NameEntry* negative = InternIndex(-40, &s.core);
    EXPECT_STREQ(negative->text, "-40");
    EXPECT_EQ(negative, s.Name("-40"));
    negative->Release();
    // Beyond 32 bits the text is an ordinary name and never reaches index 0.
    NameEntry* longDigits = s.Name("4294967296");
    EXPECT_FALSE(longDigits->IsNumeric());
    NameEntry* zero = InternIndex(0, &s.core);
    EXPECT_STREQ(zero->text, "0");
    EXPECT_NE(zero, longDigits);
    struct Row {
        const char* text;
        uint32_t flags;
    };
    const Row rows[] = {{"a.b", NameEntry::kDottedPath}, {"/a/b", NameEntry::kSlashPath},
                        {"a:/b", NameEntry::kDottedPath}, {"plain", 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        NameEntry* e = s.Name(row.text);
        EXPECT_EQ(e->word & 3u, row.flags);
        e->Release();
    }
    for (NameEntry* e : {five, index, negative, longDigits, zero})
        if (e != negative)
            e->Release();
    // Released numeric names leave the numeric map with their entry.
    EXPECT_FALSE(s.core.context.numericNames->Find(5, nullptr));
}

TEST(NameTable, GrowsFrom413To827Chains) {
    ScriptCore s;
    NameTable* table = s.core.context.names;
    EXPECT_EQ(table->capacity, 413u);
    std::vector<NameEntry*> held;
    for (int i = 0; table->count < 413; ++i)
        held.push_back(s.Name(("grow" + std::to_string(i)).c_str()));
    EXPECT_EQ(table->capacity, 413u);
    held.push_back(s.Name("the414th"));
    EXPECT_EQ(table->capacity, 827u);
    // Every entry is still found after the rehash.
    for (NameEntry* e : held) {
        NameEntry* again = s.Name(e->text);
        EXPECT_EQ(again, e);
        again->Release();
    }
    for (NameEntry* e : held)
        e->Release();
}

} // namespace
