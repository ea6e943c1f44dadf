#pragma once
// The pixels of one bitmap character and the player's list that ages them: the
// least recently used unlocked pixels are freed when memory is short and decoded
// again from the movie on their next use.

#include <cstdint>

namespace Vesk {

class SmallObjectHeap;
struct BitmapList;

struct BitmapCore {
    // Decoded sides are capped so that 4 x width x height stays far inside memory.
    static constexpr int32_t kMaxSide = 8192;
    static constexpr int32_t kPaletteEntries = 256;

    enum Format : uint8_t {
        kIndex1 = 0,
        kIndex2 = 1,
        kIndex4 = 2,
        kIndex8 = 3,
        kRgb15 = 4,
        kBgra32 = 5,
        kForeign32 = 6,
        kRgb24 = 7,
    };

    uint8_t* storage;
    const uint8_t* externalPixels;
    uint8_t* lockedPixels;
    uint32_t* palette; // entries B, G, R, A in memory
    int16_t width;
    int16_t height;
    int32_t rowBytes;
    uint16_t lockCount;
    uint8_t hasAlpha;
    uint8_t format;
    uint8_t hasTransparency;
    uint8_t external;
    BitmapList* list;
    BitmapCore* newer;
    BitmapCore* older;
    uint32_t age;
    const char* externalName;
    void* externalHandle;
    SmallObjectHeap* heap;

    // Row bytes of a format and width (rows padded to 4 bytes); 0 for a bad format.
    static int32_t RowBytesFor(uint8_t format, int32_t width);
    // Empties the record and binds it to a list.
    static void Reset(BitmapCore* record, BitmapList* list, SmallObjectHeap* heap);
    // Sizes, palette and (unless external) zeroed storage. False, with the record
    // left empty, for a side outside 1..kMaxSide or without memory.
    // zeroFill false: the caller writes or clears every byte itself.
    // Transparency is judged on the first paletteCount entries (the rest are zero).
    static bool Create(BitmapCore* record, uint8_t format, int32_t width, int32_t height, const uint32_t* palette,
                       bool external, bool zeroFill = true, int32_t paletteCount = kPaletteEntries);
    // Pixels owned elsewhere, lock count 1; refused for palette formats.
    static bool InitExternal(BitmapCore* record, uint8_t format, int32_t width, int32_t height,
                             const uint8_t* pixels);
    static void Release(BitmapCore* record);
    static uint8_t* Lock(BitmapCore* record);
    static void Unlock(BitmapCore* record);
    static bool HasPixels(const BitmapCore* record);
    static int64_t ByteSize(const BitmapCore* record) { return static_cast<int64_t>(record->rowBytes) * record->height; }
};

struct BitmapList {
    BitmapCore* newest = nullptr;
    BitmapCore* oldest = nullptr;
    uint32_t currentAge = 0;
    // Set when a pixel allocation failed; the decoder clears it after its retry.
    bool lowMemory = false;

    void Touch(BitmapCore* record);
    void Remove(BitmapCore* record);
    // From the least recently used: frees unlocked pixels; with bytes non-zero stops
    // at records of the current age and after freeing one of at least bytes.
    void Purge(int64_t bytes);
};

// Format 4 swaps the bytes of each 16-bit pixel; 5 and 6 reverse each 32-bit pixel.
void ConvertLosslessPixels(uint8_t* pixels, int64_t byteCount, uint8_t format);

} // namespace Vesk
