#include "kestle/containers/string.h"
#include "kestle/containers/bigarray.h"
#include "kestle/containers/smallarray.h"

#include "allocationprobe.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using KestleTest::AllocationProbe;

TEST(String, EmptyTextIsNullAndCostsNothing) {
    AllocationProbe probe;
    String s("abc");
    EXPECT_STREQ(s.CStr(), "abc");
    EXPECT_EQ(probe.allocations, 1);
    s.Assign("");
    EXPECT_EQ(s.Data(), nullptr);
    EXPECT_STREQ(s.CStr(), "");
    EXPECT_EQ(probe.frees, 1);

    String empty;
    String copy(empty);
    EXPECT_EQ(copy.Data(), nullptr);
    copy = empty;
    EXPECT_EQ(copy.Data(), nullptr);
    s.Assign(nullptr);
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_EQ(probe.allocations, 1);
}

TEST(String, AppendAndCopies) {
    AllocationProbe probe;
    String s;
    ASSERT_TRUE(s.Append("def"));
    EXPECT_STREQ(s.CStr(), "def");
    const char* block = s.Data();
    const int before = probe.allocations;
    EXPECT_TRUE(s.Append(""));
    EXPECT_TRUE(s.Append(nullptr));
    EXPECT_EQ(s.Data(), block); // unchanged block
    EXPECT_EQ(probe.allocations, before);
    ASSERT_TRUE(s.Append("ghi"));
    EXPECT_STREQ(s.CStr(), "defghi");
    EXPECT_EQ(s.Length(), 6u);

    String copy(s);
    EXPECT_NE(copy.Data(), s.Data());
    EXPECT_STREQ(copy.CStr(), "defghi");
    copy = copy;
    EXPECT_STREQ(copy.CStr(), "defghi");
    String other("x");
    other = s;
    EXPECT_STREQ(other.CStr(), "defghi");
    s.Clear();
    EXPECT_EQ(s.Data(), nullptr);
    EXPECT_STREQ(other.CStr(), "defghi");
}

// A text inside the string's own block stays readable while it is copied.
TEST(String, AssignAndAppendFromOwnText) {
    String s("prefix/name");
    ASSERT_TRUE(s.Assign(s.CStr() + 7));
    EXPECT_STREQ(s.CStr(), "name");
    ASSERT_TRUE(s.Append(s.CStr()));
    EXPECT_STREQ(s.CStr(), "namename");
    const std::string longText(200, 'z');
    s.Assign(longText.c_str());
    ASSERT_TRUE(s.Assign(s.CStr() + 100));
    EXPECT_EQ(std::string(s.CStr()), std::string(100, 'z'));
}

// A copy refused inside PushBack reaches the caller, and the array stays as it was,
// whether the element fits the storage or the array must grow.
TEST(String, RefusedCopyIntoAnArrayIsReported) {
    const String text("payload");
    BigArray<String> big;
    SmallArray<String> small;
    ASSERT_EQ(big.PushBack(text), 1u);
    ASSERT_EQ(small.PushBack(text), 1u);
    for (int room = 0; room < 2; ++room) {
        SCOPED_TRACE(room);
        if (room) {
            ASSERT_TRUE(big.Reserve(8));
            ASSERT_TRUE(small.Reserve(8));
        }
        const uint32_t bigSize = big.GetSize(), smallSize = small.GetSize();
        AllocationProbe probe;
        probe.refuse = true;
        EXPECT_EQ(big.PushBack(text), bigSize);
        EXPECT_EQ(small.PushBack(text), smallSize);
        probe.refuse = false;
        ASSERT_EQ(big.GetSize(), bigSize);
        ASSERT_EQ(small.GetSize(), smallSize);
        EXPECT_STREQ(big[0].CStr(), "payload");
        EXPECT_STREQ(small[0].CStr(), "payload");
    }
}

TEST(String, RefusedAllocationKeepsTheOldText) {
    String s("keep");
    AllocationProbe probe;
    probe.refuse = true;
    EXPECT_FALSE(s.Assign("other"));
    EXPECT_STREQ(s.CStr(), "keep");
    EXPECT_FALSE(s.Append("more"));
    EXPECT_STREQ(s.CStr(), "keep");
    String empty;
    EXPECT_FALSE(empty.Assign("x"));
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_TRUE(s.Assign("")); // freeing needs no allocation
    EXPECT_TRUE(s.IsEmpty());
}

} // namespace
