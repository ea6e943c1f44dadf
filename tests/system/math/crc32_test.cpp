#include "system/math/crc32.h"
#include "system/math/stringhash.h"

#include "kestle/containers/string.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

// Class ids are usable as compile-time constants.
static_assert(Crc32::HashStringConst("Hierarchy") == 0x788BAA0Du);
static_assert(Crc32::HashStringConst("DisplayOptions::AspectRatio") == 0x3E795A76u);
static_assert(Crc32::HashStringConst("123456789") == 0xCBF43926u);
static_assert(Crc32::HashStringConst("") == 0u);
static_assert(Crc32::kTable[0] == 0x00000000u && Crc32::kTable[1] == 0x77073096u && Crc32::kTable[2] == 0xEE0E612Cu &&
              Crc32::kTable[3] == 0x990951BAu);

TEST(Crc32, GoldenValues) {
    Crc32::BuildTables();
    const struct { const char* text; uint32_t crc; } cases[] = {
        {"123456789", 0xCBF43926u},
        {"Hierarchy", 0x788BAA0Du},
        {"DisplayOptions::AspectRatio", 0x3E795A76u},
        {"", 0u},
        {"a", 0xE8B7BE43u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Crc32::HashString(c.text), c.crc);
        EXPECT_EQ(Crc32::HashStringConst(c.text), c.crc);
        EXPECT_EQ(Crc32::HashBuffer(c.text, std::strlen(c.text)), c.crc);
        EXPECT_EQ(Crc32::HashBufferConst(c.text, std::strlen(c.text)), c.crc);
    }
    EXPECT_EQ(Crc32::HashString(nullptr), 0u);
    EXPECT_EQ(Crc32::HashStringConst(nullptr), 0u);
    EXPECT_EQ(Crc32::HashBuffer(nullptr, 5), 0u);
    EXPECT_EQ(Crc32::HashBufferConst(nullptr, 5), 0u);
    EXPECT_EQ(Crc32::Update(0x12345678u, nullptr, 5), 0u);
    const String hierarchy("Hierarchy");
    EXPECT_EQ(Crc32::HashStringObject(hierarchy), 0x788BAA0Du);
    EXPECT_EQ(Crc32::HashStringObject(String()), 0u);
    Crc32::ReleaseTables();
}

TEST(Crc32, TablesMatchZlib) {
    const auto* zlibTable = get_crc_table();
    uint32_t made[256];
    Crc32::MakeReflectedTable(0x04C11DB7u, made);
    for (int n = 0; n < 256; ++n) {
        ASSERT_EQ(Crc32::kTable[n], static_cast<uint32_t>(zlibTable[n])) << n;
        ASSERT_EQ(made[n], Crc32::kTable[n]) << n;
    }
    // Another polynomial (CRC-32C, normal form 0x1EDC6F41) gives its own table.
    Crc32::MakeReflectedTable(0x1EDC6F41u, made);
    EXPECT_EQ(made[1], 0xF26B8303u);
    EXPECT_EQ(Crc32::HashBufferWithTable("123456789", 9, made), 0xE3069283u);
}

TEST(Crc32, ChainingContinuesTheRunningValue) {
    const std::string a = "Kestle::Allocator", b = "::Allocate and more bytes";
    const std::string ab = a + b;
    EXPECT_EQ(Crc32::Update(Crc32::HashBuffer(a.data(), a.size()), b.data(), b.size()),
              Crc32::HashBuffer(ab.data(), ab.size()));
    EXPECT_EQ(Crc32::Update(0, ab.data(), ab.size()), static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(ab.data()),
                                                                                  static_cast<uInt>(ab.size()))));
}

// Every string length 0..9 at every offset 0..3 from an aligned base, each in a heap
// block of exactly its size so that the sanitizer catches a read past the terminator.
TEST(Crc32, ConstFormAgreesAtEveryAlignmentAndLength) {
    const char source[] = "ABCDEFGHIJKLMNOP";
    for (size_t offset = 0; offset < 4; ++offset)
        for (size_t length = 0; length <= 9; ++length) {
            SCOPED_TRACE(testing::Message() << "offset " << offset << " length " << length);
            // An aligned block with the string starting at offset and ending right at the block's end.
            const size_t size = offset + length + 1;
            std::unique_ptr<char[]> block(new char[size]);
            ASSERT_EQ(reinterpret_cast<uintptr_t>(block.get()) % 4, 0u);
            char* text = block.get() + offset;
            std::memcpy(text, source, length);
            text[length] = 0;
            EXPECT_EQ(Crc32::HashStringConst(text), Crc32::HashString(text));
        }
}

TEST(StringHash, GoldenValues) {
    const struct { const char* text; size_t length; uint32_t superFast; uint32_t lookup2; } cases[] = {
        {"", 0, 0x00000000u, 0xBD49D10Du},
        {"a", 1, 0x4866210Bu, 0x29EEC818u},
        {"ab", 2, 0x8D55535Eu, 0x9879AC41u},
        {"abc", 3, 0x1D272C17u, 0x251E4793u},
        {"abcd", 4, 0x1CB7712Cu, 0x5AE61FA5u},
        {"game:\\data\\world.forge", 22, 0x4530B00Eu, 0x8088C562u},
        {"\xe9\xff\x80", 3, 0x88CA5142u, 0x2F4212F6u},
        {"123456789", 9, 0x04BD89B4u, 0x4BF83526u},
        {"Hello, world! 12345678", 22, 0x8EA760C6u, 0xF8EC6F8Bu},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_EQ(std::strlen(c.text), c.length);
        EXPECT_EQ(StringHash::SuperFast(c.text, c.length), c.superFast);
        EXPECT_EQ(StringHash::SuperFastString(c.text), c.superFast);
        EXPECT_EQ(StringHash::Lookup2(c.text, c.length), c.lookup2);
    }
    EXPECT_EQ(StringHash::SuperFast(nullptr, 0), 0u);
    EXPECT_EQ(StringHash::SuperFastString(nullptr), 0u);
}

} // namespace
