#include "kestle/file/byteswap.h"

#include <cstring>

namespace Kestle {

namespace {

template <typename T, T (*Swap)(T)>
void SwapRun(uint8_t* bytes, uint64_t count) {
    for (uint64_t i = 0; i < count; ++i, bytes += sizeof(T)) {
        T value;
        std::memcpy(&value, bytes, sizeof value);
        value = Swap(value);
        std::memcpy(bytes, &value, sizeof value);
    }
}

uint16_t Reverse16(uint16_t v) { return __builtin_bswap16(v); }
uint32_t Reverse32(uint32_t v) { return __builtin_bswap32(v); }
uint64_t Reverse64(uint64_t v) { return __builtin_bswap64(v); }

// Walks one group up to its ending pair; returns what follows that pair, or null when
// an unknown kind stopped the walk.
const uint8_t* WalkGroup(const uint8_t* layout, uint8_t** cursor) {
    for (;;) {
        const uint8_t count = layout[0];
        const uint8_t kind = layout[1];
        layout += 2;
        if (count == 0)
            return layout;
        switch (kind) {
        case 0: {
            const uint8_t* after = layout;
            for (uint32_t i = 0; i < count; ++i) {
                after = WalkGroup(layout, cursor);
                if (after == nullptr)
                    return nullptr;
            }
            layout = after;
            break;
        }
        case 1: *cursor += count; break;
        case 2:
            SwapRun<uint16_t, Reverse16>(*cursor, count);
            *cursor += 2u * count;
            break;
        case 4:
            SwapRun<uint32_t, Reverse32>(*cursor, count);
            *cursor += 4u * count;
            break;
        case 8:
            SwapRun<uint64_t, Reverse64>(*cursor, count);
            *cursor += 8u * count;
            break;
        default: return nullptr;
        }
    }
}

} // namespace

void SwapBytes(void* data, uint32_t elementSize, uint32_t count, uint32_t count2) {
    auto* bytes = static_cast<uint8_t*>(data);
    const uint64_t total = static_cast<uint64_t>(count) * count2;
    switch (elementSize) {
    case 2: SwapRun<uint16_t, Reverse16>(bytes, total); break;
    case 4: SwapRun<uint32_t, Reverse32>(bytes, total); break;
    case 8: SwapRun<uint64_t, Reverse64>(bytes, total); break;
    default: break;
    }
}

uint32_t SwapLayout(void* record, const uint8_t* layout) {
    auto* start = static_cast<uint8_t*>(record);
    uint8_t* cursor = start;
    WalkGroup(layout, &cursor);
    return static_cast<uint32_t>(cursor - start);
}

void Swap16(uint16_t* value) { *value = Reverse16(*value); }

uint32_t Swap32(uint32_t* value) {
    *value = Reverse32(*value);
    return *value;
}

uint32_t Swap64(uint64_t* value) {
    *value = Reverse64(*value);
    return static_cast<uint32_t>(*value >> 32);
}

} // namespace Kestle
