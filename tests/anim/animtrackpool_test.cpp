#include "anim/animtrackcodec.h"
#include "anim/animtrackpool.h"
#include "kestle/file/binaryreadstream.h"
#include "support/bytesource.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(AnimTrackPool, OffsetsAndContainsBoundaries) {
    const uint8_t* base = AnimTrackPool::GetBase();
    const uint32_t size = AnimTrackPool::GetSize();
    EXPECT_EQ(size, 793779u);
    EXPECT_EQ(AnimTrackPool::FromOffset(1), base);
    EXPECT_EQ(AnimTrackPool::FromOffset(793779), base + 793778);
    struct Case {
        intptr_t delta;
        bool inside;
    };
    const Case cases[] = {{0, true}, {793778, true}, {400000, true}, {-1, false}, {793779, false}, {900000, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.delta);
        const void* p = reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(base) + c.delta);
        EXPECT_EQ(AnimTrackPool::Contains(p), c.inside);
    }
    EXPECT_FALSE(AnimTrackPool::Contains(nullptr));
}

// Codec 7 loads a three-byte track (id, two bytes) into a new block and counts releases.
int g_released = 0;
const uint8_t* LoadCodec7(BinaryReadStream* stream) {
    uint8_t body[2];
    if (!stream->ReadValue(body))
        return nullptr;
    uint8_t* track = new uint8_t[3]{7, body[0], body[1]};
    return track;
}
void ReleaseCodec7(const uint8_t* track) {
    ++g_released;
    delete[] track;
}

class TrackReading : public ::testing::Test {
protected:
    void SetUp() override {
        g_released = 0;
        AnimTrackCodec::RegisterAll(&table);
        ASSERT_TRUE(table.Register(7, {&LoadCodec7, &ReleaseCodec7}));
        ASSERT_FALSE(table.Register(60, {&LoadCodec7, &ReleaseCodec7}));
    }
    std::vector<const uint8_t*> Read(std::vector<uint8_t> bytes, size_t count) {
        ByteSource source(bytes);
        BinaryReadStream stream;
        EXPECT_TRUE(stream.Attach(&source, source.Size()));
        std::vector<const uint8_t*> tracks;
        for (size_t i = 0; i < count; ++i)
            tracks.push_back(table.ReadTrack(&stream));
        return tracks;
    }
    AnimTrackCodecTable table;
};

TEST_F(TrackReading, PoolAndInlineTracks) {
    const std::vector<const uint8_t*> tracks =
        Read({254, 1, 0, 0, 0, 7, 0xAA, 0xBB, 254, 0xB3, 0x1C, 0x0C, 0x00}, 3);
    EXPECT_EQ(tracks[0], AnimTrackPool::GetBase());
    ASSERT_NE(tracks[1], nullptr);
    EXPECT_EQ(tracks[1][0], 7);
    EXPECT_EQ(tracks[1][2], 0xBB);
    EXPECT_EQ(tracks[2], AnimTrackPool::GetBase() + 793778);  // offset 793779
    // An animation's destruction releases only the tracks the codec allocated.
    for (const uint8_t* track : tracks)
        table.ReleaseTrack(track);
    table.ReleaseTrack(nullptr);
    EXPECT_EQ(g_released, 1);
}

TEST_F(TrackReading, BadReferencesGiveNoTrack) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"offset 0", {254, 0, 0, 0, 0}},
        {"offset past the pool", {254, 0xB4, 0x1C, 0x0C, 0x00}},
        {"truncated offset", {254, 1, 0}},
        {"unregistered codec", {9, 1, 2}},
        {"codec id outside the table", {200}},
        {"empty stream", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Read(c.bytes, 1)[0], nullptr);
    }
    EXPECT_EQ(g_released, 0);
}

} // namespace
