#include "engine/world/floorheightdata.h"

#include "kestle/file/binaryreadstream.h"

#include <cstring>

namespace {

uint32_t ReadFloorWord(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

bool FillArray(BigArray<uint8_t>* target, const BigArray<uint8_t>& source) {
    BigArray<uint8_t> copy;
    if (source.GetSize() != 0 && !copy.Reserve(source.GetSize()))
        return false;
    for (uint32_t i = 0; i < source.GetSize(); ++i)
        if (copy.PushBack(source[i]) == i)
            return false;
    *target = std::move(copy);
    return true;
}

} // namespace

bool FloorHeightData::LoadBinary(BinaryReadStream* stream) {
    uint32_t n = 0;
    if (!stream->ReadValue(n))
        return false;
    if (uint64_t(n) > stream->Remaining()) {
        stream->MarkFailed();
        return false;
    }
    BigArray<uint8_t> samples;
    if (n != 0 && !samples.Reserve(n)) {
        stream->MarkFailed();
        return false;
    }
    for (uint32_t i = 0; i < n; ++i) {
        uint8_t b = 0;
        if (!stream->ReadValue(b) || samples.PushBack(b) == i) {
            stream->MarkFailed();
            return false;
        }
    }
    uint32_t m = 0;
    if (!stream->ReadValue(m))
        return false;
    if (uint64_t(m) * 4 > stream->Remaining()) {
        stream->MarkFailed();
        return false;
    }
    BigArray<uint32_t> values;
    if (m != 0 && !values.Reserve(m)) {
        stream->MarkFailed();
        return false;
    }
    for (uint32_t i = 0; i < m; ++i) {
        uint32_t v = 0;
        if (!stream->ReadValue(v) || values.PushBack(v) == i) {
            stream->MarkFailed();
            return false;
        }
    }
    uint8_t tail[kTailBytes];
    if (!stream->Read(tail, kTailBytes))
        return false;
    heightSamples = std::move(samples);
    words = std::move(values);
    firstPair[0] = ReadFloorWord(tail + 0);
    firstPair[1] = ReadFloorWord(tail + 4);
    for (int i = 0; i < 4; ++i)
        record[i] = ReadFloorWord(tail + 8 + 4 * i);
    secondPair[0] = ReadFloorWord(tail + 24);
    secondPair[1] = ReadFloorWord(tail + 28);
    byteDefault0 = tail[32];
    word = ReadFloorWord(tail + 33);
    byteDefault1 = tail[37];
    return true;
}

bool FloorHeightData::CloneInto(FloorHeightData* target) const {
    if (target == this)
        return true;
    BigArray<uint8_t> samples;
    BigArray<uint32_t> values;
    if (!FillArray(&samples, heightSamples))
        return false;
    if (words.GetSize() != 0 && !values.Reserve(words.GetSize()))
        return false;
    for (uint32_t i = 0; i < words.GetSize(); ++i)
        if (values.PushBack(words[i]) == i)
            return false;
    target->heightSamples = std::move(samples);
    target->words = std::move(values);
    std::memcpy(target->record, record, sizeof record);
    std::memcpy(target->firstPair, firstPair, sizeof firstPair);
    std::memcpy(target->secondPair, secondPair, sizeof secondPair);
    target->word = word;
    target->byteDefault0 = byteDefault0;
    target->byteDefault1 = byteDefault1;
    return true;
}
