#include "ostrel/core/buffer.h"

#include "ostrel/core/log.h"
#include "ostrel/core/systemerror.h"
#include "ostrel/support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Ostrel::Buffer;
using Ostrel::qBuffer;
using Ostrel::TraceLog;

namespace {
std::vector<uint8_t> Content(Buffer& buffer) {
    const uint32_t size = buffer.GetContentSize();
    return std::vector<uint8_t>(buffer.GetData(), buffer.GetData() + size);
}
std::vector<uint8_t> Content(const qBuffer& buffer) {
    return std::vector<uint8_t>(buffer.Data(), buffer.Data() + buffer.Size());
}
} // namespace

TEST(Buffer, HexTextRoundTrip) {
    struct Case {
        const char* text;
        std::vector<uint8_t> bytes;
        const char* back;
    };
    const Case cases[] = {
        {"0A1B", {0x0A, 0x1B}, "0A1B"},
        {"FF007", {0xFF, 0x00}, "FF00"}, // the odd last digit is ignored
        {"", {}, ""},
        {nullptr, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        Buffer buffer(c.text);
        EXPECT_EQ(buffer.GetBufferSize(), c.bytes.size());
        EXPECT_EQ(Content(buffer), c.bytes);
        EXPECT_STREQ(buffer.ToHexText().CStr(), c.back);
    }
}

TEST(Buffer, WritePositionsAndGrowth) {
    Buffer buffer(16);
    const uint8_t ten[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    const uint8_t four[4] = {0xA, 0xB, 0xC, 0xD};
    ASSERT_TRUE(buffer.Write(ten, 10));
    ASSERT_TRUE(buffer.Write(four, 4, 0)); // overwrite inside the content
    EXPECT_EQ(buffer.GetContentSize(), 10u);
    EXPECT_EQ(Content(buffer), (std::vector<uint8_t>{0xA, 0xB, 0xC, 0xD, 5, 6, 7, 8, 9, 10}));
    ASSERT_TRUE(buffer.Write(four, 4, 12)); // beyond the content
    EXPECT_EQ(buffer.GetContentSize(), 16u);
    EXPECT_EQ(buffer.GetData()[12], 0xA);
    ASSERT_TRUE(buffer.Write(four, 4)); // appends, doubling the capacity
    EXPECT_EQ(buffer.GetContentSize(), 20u);
    EXPECT_EQ(buffer.GetBufferSize(), 32u);
    EXPECT_EQ(buffer.LastByte(), 0xD);

    Buffer big(1024);
    std::vector<uint8_t> bytes(3000, 7);
    ASSERT_TRUE(big.Write(bytes.data(), 3000));
    EXPECT_EQ(big.GetBufferSize(), 4096u);

    Buffer empty;
    EXPECT_EQ(empty.LastByte(), 0);
    ASSERT_TRUE(empty.Write(four, 3));
    EXPECT_EQ(empty.GetBufferSize(), 3u);
}

TEST(Buffer, CopyOutRefusesBeyondContent) {
    Buffer buffer("01020304");
    uint8_t out[4] = {};
    EXPECT_TRUE(buffer.CopyOut(out, 2, 2));
    EXPECT_EQ(out[0], 3);
    Ostrel::SystemError::Reset();
    EXPECT_FALSE(buffer.CopyOut(out, 3, 2));
    EXPECT_FALSE(buffer.CopyOut(out, 1, 0xFFFFFFFF)); // no wrap-around
    EXPECT_EQ(Ostrel::SystemError::GetLastErrorCode(), Ostrel::SystemError::kExtractionOverflow);
}

TEST(Buffer, AtGrowsAndContentSizeClamps) {
    Buffer buffer(1);
    ASSERT_NE(buffer.At(1), nullptr);
    EXPECT_EQ(buffer.GetBufferSize(), 2u);
    EXPECT_EQ(buffer.GetContentSize(), 2u);

    OstrelTest::Capture().Take();
    Buffer sixteen(16);
    sixteen.SetContentSize(20);
    EXPECT_EQ(sixteen.GetContentSize(), 16u);
    const auto lines = OstrelTest::Capture().Take();
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("Buffer Content Size Error: CS=20 BS=16"), std::string::npos);
}

TEST(Buffer, AssignAppendAndEquality) {
    Buffer a("010203"), b(1);
    b.Assign(a);
    EXPECT_TRUE(a == b);
    b.Append(a);
    EXPECT_EQ(Content(b), (std::vector<uint8_t>{1, 2, 3, 1, 2, 3}));
    b.Append(b);
    EXPECT_EQ(b.GetContentSize(), 12u);
    EXPECT_TRUE(a != b);
    Buffer copy(b);
    EXPECT_TRUE(copy == b);
    b.Resize(2); // bytes beyond the smaller capacity are lost
    EXPECT_EQ(Content(b), (std::vector<uint8_t>{1, 2}));
}

TEST(QBuffer, GrowthAndFrontRoom) {
    qBuffer buffer(4, 2);
    const uint8_t five[5] = {1, 2, 3, 4, 5};
    buffer.Append(five, 5);
    EXPECT_EQ(buffer.Capacity(), 8u);
    EXPECT_EQ(buffer.FrontRoom(), 2u);
    EXPECT_EQ(Content(buffer), (std::vector<uint8_t>{1, 2, 3, 4, 5}));

    qBuffer roomy(16, 4);
    roomy.Prepend(five, 3);
    EXPECT_EQ(roomy.Capacity(), 16u);
    EXPECT_EQ(roomy.FrontRoom(), 1u);
    roomy.Prepend(five + 3, 2); // more than the room left: grows, new bytes first
    EXPECT_EQ(Content(roomy), (std::vector<uint8_t>{4, 5, 1, 2, 3}));

    EXPECT_EQ(qBuffer().Capacity(), 1024u);
}

TEST(QBuffer, EraseAssignAndCopy) {
    qBuffer buffer(8, 0);
    const uint8_t bytes[5] = {1, 2, 3, 4, 5};
    buffer.Append(bytes, 5);
    buffer.Erase(0);
    buffer.Erase(3);
    buffer.Erase(1);
    buffer.Erase(9); // beyond the content: nothing
    EXPECT_EQ(Content(buffer), (std::vector<uint8_t>{2, 4}));
    qBuffer copy(buffer);
    EXPECT_TRUE(copy == buffer);
    EXPECT_EQ(copy.FrontRoom(), 0u);
    qBuffer other(4, 1);
    other.Assign(buffer);
    EXPECT_EQ(Content(other), (std::vector<uint8_t>{2, 4}));
    other.Clear();
    EXPECT_EQ(other.Size(), 0u);
    EXPECT_EQ(other.FrontRoom(), 1u);
}

TEST(QBuffer, TraceWithContents) {
    qBuffer buffer(64, 0);
    std::vector<uint8_t> bytes(33, 0xAB);
    buffer.Append(bytes.data(), 33);
    OstrelTest::Capture().Take();
    buffer.Trace(TraceLog::TRACE_ALWAYS, true);
    const auto lines = OstrelTest::Capture().Take();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_NE(lines[1].find("Size: 33, Capacity: 64, FrontRoom: 0, BackRoom: 31"), std::string::npos);
    EXPECT_NE(lines[2].find("CONTENTS:"), std::string::npos);
    EXPECT_NE(lines[4].find("AB, "), std::string::npos);
}
