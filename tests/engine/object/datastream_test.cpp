#include "engine/archive/dataloader.h"
#include "engine/object/datastream.h"
#include "engine/object/fractalnoise.h"
#include "system/math/noise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

class DataStreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        DataLoader::Create();
        stream = CreateDataStream(0, true, 0);
        ASSERT_NE(stream, nullptr);
    }
    void TearDown() override {
        delete stream;
        DataLoader::Destroy();
    }
    // Writes n bytes of value v.
    void Fill(uint32_t n, uint8_t v) {
        std::vector<uint8_t> bytes(n, v);
        ASSERT_EQ(stream->PutBytes(bytes.data(), n), n);
    }
    DataStream* stream = nullptr;
};

TEST_F(DataStreamTest, GrowthTable) {
    constexpr uint32_t kMB = 0x100000;
    struct Step {
        const char* name;
        uint32_t write;       // bytes written in one call
        uint32_t capacity;    // expected capacity after it
    };
    // First growth: at least 2 MB; then by half the size, or the request when larger.
    const Step steps[] = {
        {"first byte", 1, 2 * kMB},
        {"to the brim", 2 * kMB - 1, 2 * kMB},
        {"one past: half of 2 MB", 1, 3 * kMB},
        {"fill 3 MB", 3 * kMB - 2 * kMB - 1, 3 * kMB},
        {"ten more: half of 3 MB", 10, 3 * kMB + 3 * kMB / 2},
        {"a request larger than half", 4 * kMB, 3 * kMB + 3 * kMB / 2 + 4 * kMB},
    };
    uint32_t written = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        Fill(s.write, 0x5A);
        written += s.write;
        EXPECT_EQ(stream->GetCapacity(), s.capacity);
        EXPECT_EQ(stream->GetWrittenSize(), written);
    }
    EXPECT_FALSE(stream->HasError());
}

TEST_F(DataStreamTest, ByteOrderWithAndWithoutTheSwapFlag) {
    struct Case {
        bool swap;
        std::vector<uint8_t> expected;
    };
    const Case cases[] = {
        {false, {0x04, 0x03, 0x02, 0x01, 0x02, 0x01, 0x7F, 0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01, 0xAA, 0xBB}},
        {true, {0x01, 0x02, 0x03, 0x04, 0x01, 0x02, 0x7F, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0xAA, 0xBB}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.swap);
        DataStream* s = CreateDataStream(0, true, 0);
        s->SetFlags(c.swap ? SerializationStream::kSwapBytes : 0);
        s->PutU32(0x01020304u);
        s->PutU16(0x0102u);
        s->PutU8(0x7F);
        s->PutU64(0x0102030405060708ull);
        const uint8_t tail[2] = {0xAA, 0xBB};
        s->PutBytes(tail, 2); // bytes are never swapped
        ASSERT_EQ(s->GetWrittenSize(), c.expected.size());
        EXPECT_EQ(std::memcmp(s->GetData(), c.expected.data(), c.expected.size()), 0);
        delete s;
    }
}

TEST_F(DataStreamTest, SkipPastTheEndWithoutGrowthNeverWritesOutsideTheBuffer) {
    constexpr uint32_t kMB = 0x100000;
    Fill(4, 0x11);
    ASSERT_EQ(stream->GetCapacity(), 2 * kMB);
    EXPECT_FALSE(stream->SkipsWithoutGrowth());
    stream->SetSkipWithoutGrowth(true);
    // Far past the end: half the size would not cover the gap.
    stream->Skip(5 * kMB);
    EXPECT_EQ(stream->GetCapacity(), 2 * kMB);
    EXPECT_EQ(stream->GetWrittenSize(), 5 * kMB + 4);
    ASSERT_EQ(stream->PutU32(0xA1B2C3D4u), 1u);
    EXPECT_GE(stream->GetCapacity(), 5 * kMB + 8);
    EXPECT_EQ(stream->GetWrittenSize(), 5 * kMB + 8);
    const uint8_t* data = stream->GetData();
    EXPECT_EQ(data[0], 0x11);
    EXPECT_EQ(data[4], 0); // the skipped gap reads as zeros
    EXPECT_EQ(data[5 * kMB + 3], 0);
    uint32_t last = 0;
    std::memcpy(&last, data + 5 * kMB + 4, 4);
    EXPECT_EQ(last, 0xA1B2C3D4u);
    EXPECT_FALSE(stream->HasError());

    // Inside the buffer a skip without growth just moves.
    DataStream* inside = CreateDataStream(0, true, 0);
    inside->PutU8(1);
    inside->SetSkipWithoutGrowth(true);
    inside->Skip(3);
    inside->PutU8(2);
    EXPECT_EQ(inside->GetWrittenSize(), 5u);
    EXPECT_EQ(inside->GetData()[4], 2);
    delete inside;

    // Without the flag a skip grows first, as a write does.
    DataStream* growing = CreateDataStream(0, true, 0);
    growing->Skip(3 * kMB);
    EXPECT_EQ(growing->GetCapacity(), 3 * kMB);
    EXPECT_EQ(growing->GetWrittenSize(), 3 * kMB);
    delete growing;
}

TEST_F(DataStreamTest, SkipWithoutGrowthOnAStreamWithNoBufferYet) {
    stream->SetSkipWithoutGrowth(true);
    stream->Skip(16);
    EXPECT_EQ(stream->GetCapacity(), 0u);
    stream->PutU8(9);
    EXPECT_EQ(stream->GetWrittenSize(), 17u);
    EXPECT_EQ(stream->GetData()[15], 0);
    EXPECT_EQ(stream->GetData()[16], 9);
}

class FractalNoiseTest : public ::testing::Test {
protected:
    void SetUp() override { Noise::BuildTables(); }
};

TEST_F(FractalNoiseTest, WeightsFollowTheParameters) {
    struct Case {
        float H, lacunarity, octaves;
        int32_t count;
    };
    const Case cases[] = {
        {1.0f, 2.0f, 3.7f, 3}, {0.5f, 2.0f, 8.0f, 8}, {0.25f, 3.0f, 31.0f, 31},
        {0.25f, 3.0f, 32.0f, 31}, {0.5f, 1.5f, 100.0f, 31},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.octaves);
        FractalNoiseParams params(c.H, c.lacunarity, c.octaves);
        EXPECT_EQ(params.GetOctaveCount(), c.count);
        for (int32_t i = 0; i <= c.count; ++i)
            EXPECT_FLOAT_EQ(params.GetWeight(i), std::pow(c.lacunarity, -c.H * float(i)));
        params.SetH(2.0f * c.H);
        EXPECT_FLOAT_EQ(params.GetWeight(1), std::pow(c.lacunarity, -2.0f * c.H));
    }
}

TEST_F(FractalNoiseTest, FractionalOctavesAndTheClamp) {
    const float x = 0.37f;
    const float H = 0.8f, lac = 2.1f;
    auto sum = [&](int n) {
        float s = 0.0f, p = x;
        for (int i = 0; i < n; ++i) {
            s += Noise::Perlin1(p) * powf(lac, -H * float(i));
            p *= lac;
        }
        return s;
    };
    auto term = [&](int n) {
        float p = x;
        for (int i = 0; i < n; ++i)
            p *= lac;
        return Noise::Perlin1(p) * powf(lac, -H * float(n));
    };
    EXPECT_FLOAT_EQ(FractalNoise1(&x, H, lac, 4.0f), sum(4));
    EXPECT_FLOAT_EQ(FractalNoise1(&x, H, lac, 4.0004f), sum(4));
    EXPECT_FLOAT_EQ(FractalNoise1(&x, H, lac, 4.5f), sum(4) + 0.5f * term(4));
    // Above 31 octaves the sum is that of 31.
    EXPECT_EQ(FractalNoise1(&x, H, lac, 31.0f), FractalNoise1(&x, H, lac, 32.0f));
    EXPECT_EQ(FractalNoise1(&x, H, lac, 31.0f), FractalNoise1(&x, H, lac, 100.0f));
    EXPECT_EQ(FractalNoise1(&x, H, lac, 0.0f), 0.0f);

    const float p3[3] = {0.3f, 1.7f, -2.2f};
    const zefVector4 v = {0.3f, 1.7f, -2.2f, 9.0f};
    EXPECT_EQ(Noise3(p3), Noise3OfVector4(v));
    EXPECT_EQ(Noise2(p3), Noise::Perlin2(0.3f, 1.7f));
}

} // namespace
