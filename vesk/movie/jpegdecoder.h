#pragma once
// The player's JPEG decoder: libjpeg fed from a movie reader in blocks of at most
// 512 bytes, with an end-of-image marker supplied where the data runs out, and an
// error manager that gives failures back to the caller. libjpeg stays inside the .cpp.

#include <cstdint>

namespace Vesk {

class SmallObjectHeap;
struct BitmapList;
struct CharacterDef;
struct SwfReader;

class JpegDecoder {
public:
    // None without memory.
    static JpegDecoder* Create(SmallObjectHeap* heap);
    static void Destroy(JpegDecoder* decoder);

    // Reads the header without requiring an image (tables-only data succeeds).
    bool Begin(SwfReader* stream);
    void SetStream(SwfReader* stream);
    // Reads the header of an image: true when the image is progressive.
    bool ReadHeaderIsProgressive();
    int32_t ImageWidth() const;
    int32_t ImageHeight() const;
    // Decodes the image into a new opaque 32-bit bitmap of the character: 0 success,
    // -1 failure (the bitmap stays undecoded). With retry, a bitmap that cannot be
    // allocated purges the list's unlocked pixels and is asked for once more.
    int32_t Decode(CharacterDef* character, bool headerRead, bool retry, BitmapList* purgeList);
    // Ready for the next image of the same tables.
    bool IsIdle() const;

private:
    JpegDecoder() = default;
    void* m_state = nullptr;
};

} // namespace Vesk
