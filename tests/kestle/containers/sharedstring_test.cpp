#include "kestle/containers/sharedstring.h"
#include "kestle/containers/stringarray.h"
#include "kestle/containers/tokenizer.h"

#include "allocationprobe.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using Kestle::SharedString;
using KestleTest::AllocationProbe;

std::string Text(SharedString s) { return s.CStr(); }

TEST(SharedString, CopyOnWrite) {
    SharedString a("abc");
    SharedString b(a);
    EXPECT_EQ(a.ShareCount(), 2);
    EXPECT_EQ(a.Characters(), b.Characters());
    ASSERT_TRUE(b.Append("def"));
    EXPECT_EQ(a.ShareCount(), 1);
    EXPECT_EQ(b.ShareCount(), 1);
    EXPECT_STREQ(a.CStr(), "abc");
    EXPECT_STREQ(b.CStr(), "abcdef");

    SharedString c;
    c = a;
    EXPECT_EQ(a.ShareCount(), 2);
    c = a; // already shared: nothing
    EXPECT_EQ(a.ShareCount(), 2);
    ASSERT_TRUE(c.AssignText("xy"));
    EXPECT_STREQ(a.CStr(), "abc");
    EXPECT_STREQ(c.CStr(), "xy");
    c.Release();
    EXPECT_FALSE(c.HasRepresentation());
    EXPECT_EQ(c.Length(), 0u);
}

TEST(SharedString, EachAppendAllocatesExactlyOnce) {
    AllocationProbe probe;
    SharedString s("ab");
    EXPECT_EQ(probe.allocations, 1);
    SharedString shared(s);
    EXPECT_EQ(probe.allocations, 1);
    for (int i = 0; i < 5; ++i) {
        const int before = probe.allocations;
        ASSERT_TRUE(s.Append("xyz"));
        EXPECT_EQ(probe.allocations, before + 1);
        EXPECT_EQ(s.Capacity(), s.Length() + 1); // the exact new size
    }
    EXPECT_EQ(Text(s), "abxyzxyzxyzxyzxyz");
    EXPECT_EQ(Text(shared), "ab");
}

TEST(SharedString, AppendOwnCharactersAndConcatenation) {
    SharedString s("abc");
    ASSERT_TRUE(s.Append(s.Characters(), s.Length()));
    EXPECT_STREQ(s.CStr(), "abcabc");
    ASSERT_TRUE(s.Append(s));
    EXPECT_STREQ(s.CStr(), "abcabcabcabc");
    SharedString t("12");
    SharedString sharer(t);
    ASSERT_TRUE(t.Append(sharer));
    EXPECT_STREQ(t.CStr(), "1212");
    EXPECT_STREQ(sharer.CStr(), "12");
    ASSERT_TRUE(t.AssignText(t.Characters() + 2));
    EXPECT_STREQ(t.CStr(), "12");

    const SharedString dir("game:");
    EXPECT_EQ(Text(dir + "data"), "game:data");
    EXPECT_EQ(Text(dir + SharedString("x")), "game:x");
    EXPECT_EQ(Text("root/" + dir), "root/game:");
    EXPECT_EQ(Text(dir), "game:");
    EXPECT_EQ(SharedString('q').Length(), 1u);
}

TEST(SharedString, EmptyStringsAndEquality) {
    SharedString none;
    SharedString emptyText("");
    EXPECT_FALSE(emptyText.HasRepresentation());
    EXPECT_TRUE(none.Equals(emptyText));
    SharedString made;
    EXPECT_STREQ(made.CStr(), "");
    EXPECT_TRUE(made.HasRepresentation());
    EXPECT_EQ(made.Length(), 0u);
    // Kept as designed: an empty string with a representation is not equal to
    // one without.
    EXPECT_FALSE(made.Equals(none));
    EXPECT_FALSE(none.Equals(made));
    SharedString alsoMade;
    alsoMade.CStr();
    EXPECT_TRUE(made.Equals(alsoMade));
    EXPECT_TRUE(SharedString("abc").Equals(SharedString("abc")));
    EXPECT_FALSE(SharedString("abc").Equals(SharedString("abd")));
}

TEST(SharedString, CompareTable) {
    struct Case {
        const char* a;
        const char* b;
        int sign;
    } const cases[] = {
        {"", "", 0}, {"", "a", -1}, {"a", "", 1}, {"abc", "abc", 0}, {"abc", "abd", -1},
        {"abcd", "abc", 1}, {"abc", "abcd", -1}, {"a\xE9", "ab", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        const int r = SharedString::Compare(c.a, static_cast<uint32_t>(std::strlen(c.a)), c.b,
                                            static_cast<uint32_t>(std::strlen(c.b)));
        EXPECT_EQ((r > 0) - (r < 0), c.sign);
    }
    EXPECT_EQ(SharedString::Compare("abc", 3, "abd", 3), 'c' - 'd');
}

TEST(SharedString, SubstringAndSearches) {
    const SharedString s("abcb");
    EXPECT_EQ(Text(s.Substring(1, 2)), "bc");
    EXPECT_EQ(Text(s.Substring(2)), "cb");
    EXPECT_EQ(Text(s.Substring(1, 100)), "bcb");
    EXPECT_FALSE(s.Substring(9, 2).HasRepresentation()); // position clamped to the length
    EXPECT_FALSE(s.Substring(4).HasRepresentation());

    EXPECT_EQ(s.Find('b'), 1);
    EXPECT_EQ(s.Find('b', 2), 3);
    EXPECT_EQ(s.Find('z'), -1);
    EXPECT_EQ(s.Find('a', 10), -1);
    EXPECT_EQ(s.FindLast('b'), 3);
    EXPECT_EQ(s.FindLast('a', 1), -1);
    EXPECT_EQ(s.FindLast('a'), 0);

    EXPECT_EQ(s.FindLastText("b", 0), 3);
    EXPECT_EQ(s.FindLastText("b", 4), -1);
    EXPECT_EQ(s.FindLastText("", 2), 2);
    EXPECT_EQ(s.FindLastText("bc", 0), 1);
    EXPECT_EQ(s.FindLastText("bc", 2), -1); // must lie wholly from start on
    EXPECT_EQ(s.FindLastText("ab", 0), 0);
    EXPECT_EQ(s.FindLastText("abcbx", 0), -1);
    EXPECT_EQ(SharedString().FindLastText("a", 0), -1);
}

TEST(SharedString, ReserveResizeAndRefusedAllocations) {
    SharedString s;
    ASSERT_TRUE(s.Reserve(10));
    EXPECT_EQ(s.Length(), 0u);
    EXPECT_GE(s.Capacity(), 11u);
    ASSERT_TRUE(s.Resize(3, '-'));
    EXPECT_STREQ(s.CStr(), "---");
    ASSERT_TRUE(s.AssignText("abcdef"));
    ASSERT_TRUE(s.Resize(2, '-'));
    EXPECT_STREQ(s.CStr(), "ab");
    ASSERT_TRUE(s.Resize(4, '.'));
    EXPECT_STREQ(s.CStr(), "ab..");
    ASSERT_TRUE(s.Resize(0, '.'));
    EXPECT_FALSE(s.HasRepresentation());

    SharedString kept("kept");
    SharedString sharer(kept);
    SharedString empty;
    AllocationProbe probe;
    probe.refuse = true;
    EXPECT_FALSE(kept.Append("more"));
    EXPECT_STREQ(kept.Characters(), "kept");
    EXPECT_EQ(kept.ShareCount(), 2);
    EXPECT_FALSE(kept.AssignText("other text"));
    EXPECT_STREQ(kept.Characters(), "kept");
    EXPECT_FALSE(kept.Resize(10, 'x'));
    EXPECT_EQ(kept.Length(), 4u);
    EXPECT_STREQ(empty.CStr(), ""); // no representation could be made: still never null
    EXPECT_FALSE(empty.HasRepresentation());
    EXPECT_FALSE(empty.Append("x"));
    EXPECT_FALSE(SharedString("text").HasRepresentation());
    EXPECT_FALSE(kept.Substring(1).HasRepresentation());
}

// Copies made and released on many threads share one representation; the
// count must come back to one and the text never change.
TEST(SharedString, CopiesAcrossThreads) {
    for (int threads : {2, 8}) {
        SharedString original("shared across threads");
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t) {
            workers.emplace_back([&original, t] {
                for (int i = 0; i < 2000; ++i) {
                    SharedString copy(original);
                    SharedString second;
                    second = copy;
                    if (i % 50 == t) {
                        second.Append("!"); // a change makes its own representation
                        if (std::string(second.Characters()) != "shared across threads!")
                            ADD_FAILURE();
                    }
                    if (std::string(copy.Characters()) != "shared across threads")
                        ADD_FAILURE();
                }
            });
        }
        for (auto& w : workers)
            w.join();
        EXPECT_EQ(original.ShareCount(), 1);
        EXPECT_STREQ(original.CStr(), "shared across threads");
    }
}

TEST(StringArray, GrowOpensGapsAndPushBackShares) {
    Kestle::StringArray a;
    const SharedString x("x");
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(a.PushBack(SharedString(std::to_string(i).c_str())));
    EXPECT_EQ(a.Count(), 5u);
    EXPECT_EQ(a.Capacity(), 6u); // 1, 2, 3, 4, 6
    ASSERT_TRUE(a.PushBack(x));
    EXPECT_EQ(x.ShareCount(), 2);
    // Open two slots at index 1 and fill them.
    ASSERT_TRUE(a.Grow(8, 1, true));
    EXPECT_EQ(a.Capacity(), 8u);
    EXPECT_EQ(a.Count(), 6u);
    new (&a[1]) SharedString("g1");
    new (&a[2]) SharedString("g2");
    std::vector<std::string> seen;
    for (uint32_t i = 0; i < 8; ++i)
        seen.push_back(a[i].Characters());
    EXPECT_EQ(seen, (std::vector<std::string>{"0", "g1", "g2", "1", "2", "3", "4", "x"}));
    a[1].~SharedString();
    a[2].~SharedString();
    // Close the gap again by moving the tail back so the array is consistent.
    std::memmove(static_cast<void*>(&a[1]), static_cast<void*>(&a[3]), 5 * sizeof(SharedString));
    a.PopBack();
    EXPECT_EQ(x.ShareCount(), 1);
    a.Clear();
    EXPECT_EQ(a.Count(), 0u);
    EXPECT_EQ(a.Capacity(), 8u);
    a.Destroy();
    EXPECT_EQ(a.Capacity(), 0u);

    Kestle::StringArray refused;
    AllocationProbe probe;
    probe.refuse = true;
    EXPECT_FALSE(refused.PushBack(x));
    EXPECT_EQ(refused.Count(), 0u);
    EXPECT_EQ(x.ShareCount(), 1);
}

TEST(Tokenizer, SplitsAtDelimiters) {
    struct Case {
        const char* text;
        const char* delimiters;
        std::vector<std::string> tokens;
    } const cases[] = {
        {"a/b\\c", "\\/", {"a", "b", "c"}},
        {"a//b", "/", {"a", "b"}},
        {"/a", "/", {"", "a"}},
        {"a/", "/", {"a"}},
        {"", "/", {}},
        {"abc", "", {"abc"}},
        {"game:\\data\\x.bin", "\\", {"game:", "data", "x.bin"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Kestle::Tokenizer t(c.text, c.delimiters);
        std::vector<std::string> got;
        while (const char* token = t.Next())
            got.push_back(token);
        EXPECT_EQ(got, c.tokens);
        EXPECT_EQ(t.Next(), nullptr);
    }
    Kestle::Tokenizer none("abc", "");
    EXPECT_EQ(none.NextDelimited(), nullptr);
    Kestle::Tokenizer blanks("a, b,\tc", ",");
    blanks.SetSkipBlanks(true);
    std::vector<std::string> got;
    while (const char* token = blanks.NextDelimited())
        got.push_back(token);
    EXPECT_EQ(got, (std::vector<std::string>{"a", "b", "c"}));
}

} // namespace

namespace {

// Random operations on a few strings that share representations, mirrored
// by std::string: a change must never show in another owner.
TEST(SharedString, ModelAgainstStdString) {
    std::mt19937 rng(7);
    constexpr int kSlots = 6;
    std::vector<SharedString> strings(kSlots);
    std::vector<std::string> model(kSlots);
    const char* pieces[] = {"", "a", "bc", "path/", "\\x", "0123456789abcdef"};
    for (int step = 0; step < 3000; ++step) {
        const int i = static_cast<int>(rng() % kSlots);
        const int j = static_cast<int>(rng() % kSlots);
        const char* piece = pieces[rng() % 6];
        switch (rng() % 8) {
        case 0:
            strings[i] = strings[j];
            model[i] = model[j];
            break;
        case 1:
            ASSERT_TRUE(strings[i].Append(piece));
            model[i] += piece;
            break;
        case 2:
            ASSERT_TRUE(strings[i].Append(strings[j]));
            model[i] += model[j];
            break;
        case 3:
            ASSERT_TRUE(strings[i].AssignText(piece));
            model[i] = piece;
            break;
        case 4: {
            const uint32_t pos = rng() % (model[j].size() + 2);
            const uint32_t count = rng() % 6;
            strings[i] = strings[j].Substring(pos, count);
            model[i] = pos <= model[j].size() ? model[j].substr(pos, count) : "";
            break;
        }
        case 5: {
            const uint32_t n = rng() % 12;
            ASSERT_TRUE(strings[i].Resize(n, '*'));
            model[i].resize(n, '*');
            break;
        }
        case 6:
            strings[i].Release();
            model[i].clear();
            break;
        default:
            strings[i] = strings[j] + piece;
            model[i] = model[j] + piece;
            break;
        }
        for (int k = 0; k < kSlots; ++k) {
            ASSERT_EQ(std::string(strings[k].Characters(), strings[k].Length()), model[k]) << step << " " << k;
            ASSERT_EQ(strings[k].Characters()[strings[k].Length()], 0);
        }
    }
    for (int k = 0; k < kSlots; ++k)
        EXPECT_EQ(std::string(strings[k].CStr()), model[k]);
}

} // namespace
