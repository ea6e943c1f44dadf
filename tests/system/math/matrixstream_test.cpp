#include "support/bytesource.h"
#include "system/math/matrix44.h"

#include "kestle/file/binaryreadstream.h"
#include "kestle/file/serializationstream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

using MemorySource = ByteSource;

std::vector<uint8_t> MatrixBytes(float first, int count) {
    std::vector<uint8_t> bytes;
    for (int k = 0; k < count; ++k) {
        const float f = first + static_cast<float>(k);
        uint8_t b[4];
        std::memcpy(b, &f, 4); // little-endian floats in field order
        bytes.insert(bytes.end(), b, b + 4);
    }
    return bytes;
}

TEST(MatrixStream, ReadsSixteenFloatsRowAfterRow) {
    std::vector<uint8_t> bytes = MatrixBytes(1.0f, 16);
    const std::vector<uint8_t> second = MatrixBytes(100.0f, 16);
    bytes.insert(bytes.end(), second.begin(), second.end());
    MemorySource source(bytes);
    BinaryReadStream stream;
    ASSERT_TRUE(stream.Attach(&source, static_cast<uint32_t>(bytes.size())));
    zefMatrix44 m;
    ASSERT_TRUE(m.ReadFromStream(&stream));
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(m.Get(k / 4, k % 4), 1.0f + static_cast<float>(k));
    ASSERT_TRUE(m.ReadFromStream(&stream));
    EXPECT_EQ(m.row[3], zefVector4::Set(112, 113, 114, 115));
    EXPECT_EQ(stream.Remaining(), 0u);
    EXPECT_FALSE(stream.Failed());
}

TEST(MatrixStream, TruncatedDataFailsAndLeavesTheMatrix) {
    const std::vector<uint8_t> bytes = MatrixBytes(1.0f, 15); // 60 bytes
    MemorySource source(bytes);
    BinaryReadStream stream;
    ASSERT_TRUE(stream.Attach(&source, static_cast<uint32_t>(bytes.size())));
    zefMatrix44 m = *zefMatrix44::Identity();
    EXPECT_FALSE(m.ReadFromStream(&stream));
    EXPECT_TRUE(stream.Failed());
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(m.row[r], zefMatrix44::Identity()->row[r]);
}

} // namespace
