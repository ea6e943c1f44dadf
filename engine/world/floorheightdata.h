#pragma once
// The floor heights every world embeds: a four-word record, the height samples, a
// word array and a few settings. Its fast-load record is, little-endian and packed:
// uint32 n, n sample bytes; uint32 m, m words; then 38 bytes: two words, the record
// (four words), two words, a byte (default 0), a word (default 8), a byte (default 1).

#include "kestle/containers/bigarray.h"
#include "system/math/crc32.h"

#include <cstdint>

class BinaryReadStream;

class alignas(16) FloorHeightData {
public:
    static constexpr uint32_t kClassID = Crc32::HashStringConst("FloorHeightData");
    // The fixed tail of the stored record.
    static constexpr uint32_t kTailBytes = 38;

    FloorHeightData() = default;
    FloorHeightData(const FloorHeightData&) = delete;
    FloorHeightData& operator=(const FloorHeightData&) = delete;

    // All or nothing: on a short or inconsistent record the stream is marked failed
    // and this object is left as it was.
    bool LoadBinary(BinaryReadStream* stream);
    // Copies every field, the arrays element by element. False when memory ran out
    // (the target is then left as it was).
    bool CloneInto(FloorHeightData* target) const;

    uint32_t record[4] = {0, 0, 0, 0};
    BigArray<uint8_t> heightSamples;
    BigArray<uint32_t> words;
    uint32_t firstPair[2] = {0, 0};
    uint32_t secondPair[2] = {0, 0};
    uint32_t word = 8;
    uint8_t byteDefault0 = 0;
    uint8_t byteDefault1 = 1;
};
