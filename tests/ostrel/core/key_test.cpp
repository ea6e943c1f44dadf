#include "ostrel/core/key.h"

#include "ostrel/core/log.h"
#include "ostrel/support.h"

#include <gtest/gtest.h>

#include <vector>

using Ostrel::Key;

namespace {
std::vector<uint8_t> BytesOf(const Key& key) {
    return std::vector<uint8_t>(key.GetBytes(), key.GetBytes() + key.GetLength());
}
} // namespace

TEST(Key, FromHexadecimalText) {
    struct Case {
        const char* text;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"00ff10", {0x00, 0xFF, 0x10}},
        {"00FF10", {0x00, 0xFF, 0x10}},
        {"aBc", {0xAB}}, // the odd last digit is ignored
        {"", {}},
        {"0g", {}}, // any other character gives an empty key
        {"12 34", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(BytesOf(Key(c.text)), c.bytes);
    }
}

TEST(Key, EqualityCopiesAndResize) {
    const uint8_t bytes[] = {1, 2, 3};
    Key a(bytes, 3), b(bytes, 3), shorter(bytes, 2);
    EXPECT_TRUE(a == b);
    EXPECT_TRUE(a != shorter);
    EXPECT_TRUE(Key() == Key(""));
    Key copy(a);
    EXPECT_TRUE(copy == a);
    EXPECT_EQ(copy.GetRefCount(), 1);
    copy = shorter;
    EXPECT_TRUE(copy == shorter);
    uint8_t* p = copy.Resize(4);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(BytesOf(copy), (std::vector<uint8_t>{1, 2, 0, 0}));
    p[3] = 9;
    EXPECT_EQ(copy.GetBytes()[3], 9);
    EXPECT_EQ(copy.Resize(0), nullptr);
    EXPECT_EQ(copy.GetLength(), 0u);
}

TEST(Key, RandomKeysComeFromTheSecureGenerator) {
    const Key a = Key::CreateRandom(32);
    const Key b = Key::CreateRandom(32);
    ASSERT_EQ(a.GetLength(), 32u);
    ASSERT_EQ(b.GetLength(), 32u);
    EXPECT_TRUE(a != b);
    EXPECT_EQ(Key::CreateRandom(0).GetLength(), 0u);
}

TEST(Key, SharedByReference) {
    Key* key = new Key("0102");
    ASSERT_NE(key, nullptr);
    key->AcquireRef();
    EXPECT_EQ(key->GetRefCount(), 2);
    key->ReleaseRef();
    EXPECT_EQ(key->GetRefCount(), 1);
    key->ReleaseRef(); // the last release deletes it (ASan checks)
}

TEST(Key, TraceShowsTheLengthNotTheBytes) {
    const uint8_t secret[] = {0xAB, 0xCD};
    OstrelTest::Capture().Take();
    Key().Trace(Ostrel::TraceLog::TRACE_ALWAYS);
    Key(secret, 2).Trace(Ostrel::TraceLog::TRACE_ALWAYS);
    Key(secret, 2).Trace(0); // flags that share no bit: nothing
    const auto lines = OstrelTest::Capture().Take();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("Empty key"), std::string::npos);
    EXPECT_NE(lines[1].find("Key of 2 bytes"), std::string::npos);
    EXPECT_EQ(lines[1].find("abcd"), std::string::npos);
}
