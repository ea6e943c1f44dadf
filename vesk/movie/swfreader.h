#pragma once
// A cursor over SWF bytes: primitive types, bit fields, records and tag headers.
// Every read stops at the end of the bytes that are there (and at the current
// tag's end while the position lies inside that tag); bytes beyond read as zero,
// so a short or lying movie can never make the reader touch memory outside it.

#include "vesk/render/fixedgeometry.h"

#include <climits>
#include <cstddef>
#include <cstdint>

namespace Vesk {

class MovieStream;

struct SwfReader {
    static constexpr int32_t kNoLimit = INT_MAX;
    static constexpr int32_t kOpenTagEnd = 0x20000000;
    static constexpr int32_t kTagIncomplete = -1;
    static constexpr int32_t kTagMalformed = -2;
    static constexpr int32_t kTagShowFrame = 1;
    static constexpr int32_t kTagEnd = 0;
    static constexpr int32_t kTagFrameLabel = 43;

    const uint8_t* data;
    MovieStream* owner;
    int32_t position;
    uint32_t bitBuffer;
    int32_t bitCount;
    int32_t tagStart;
    int32_t tagEnd;
    int32_t tagCode;
    int32_t textVersion;
    int32_t sizeLimit;
    int32_t baseOffset;
    // Bytes of data that are there; nothing at or after it is ever read.
    int32_t length;

    // sizeLimit and baseOffset are kept only when not negative (kNoLimit otherwise).
    static void Init(SwfReader* reader, const uint8_t* data, int32_t length, MovieStream* owner,
                     int32_t position = 0, int32_t textVersion = 8, int32_t sizeLimit = -1,
                     int32_t baseOffset = -1);

    // The tag code, kTagIncomplete (header or body not wholly within limit; the
    // position is back at the tag start) or kTagMalformed.
    int32_t ReadTagHeader(int32_t limit);
    // The position behind the End tag's header of the sequence at start; 0 when the
    // sequence is malformed (the owner's player is told) or not all there.
    int32_t MeasureTags(int32_t start);

    uint8_t GetByte();
    uint16_t GetWord();
    uint32_t GetDWord();
    // 0 and nothing consumed when the value lies before the base or past the limit.
    uint8_t GetByteChecked();
    uint16_t GetWordChecked();

    // A pointer to the zero-terminated text at the position, moved past its zero;
    // none when no zero lies before the end of the readable bytes (the position
    // then stops there).
    const char* GetString();
    // As GetString, but none when the start lies outside the range as well.
    const char* GetStringChecked();
    // The position behind the text at the position (its zero, or the readable end).
    int32_t SkipStringChecked();
    // A zero-terminated copy from the player's memory (free with PlayerMemory::Free)
    // of the text up to its zero or the readable end; none without memory.
    char* GetStringCopy();
    char* GetStringCopyChecked();

    uint32_t GetBits(int32_t count);
    int32_t GetSBits(int32_t count);
    bool GetBit() { return GetBits(1) != 0; }
    // Leaves the bit buffer, giving back the whole bytes still unread in it.
    void AlignBits();

    void GetRect(SRect* rect);
    void GetMatrix(SMatrix* matrix);
    void GetColorTransform(ColorTransform* transform, bool withAlpha);
    SRgba GetRgb(bool withAlpha);

    // Copies at most count bytes, never past the tag end; the number copied.
    int32_t GetData(void* buffer, int32_t count);

    // The end of the bytes a read at the position may use.
    int32_t ReadableEnd() const;

private:
    uint8_t ByteAt(int64_t offset) const;
};

} // namespace Vesk
