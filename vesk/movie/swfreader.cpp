#include "vesk/movie/swfreader.h"

#include "vesk/core/coreplayer.h"
#include "vesk/movie/moviestream.h"
#include "vesk/system/playermemory.h"

#include <cstring>

namespace Vesk {

void SwfReader::Init(SwfReader* reader, const uint8_t* data, int32_t length, MovieStream* owner, int32_t position,
                     int32_t textVersion, int32_t sizeLimit, int32_t baseOffset) {
    reader->data = data;
    reader->owner = owner;
    reader->position = position;
    reader->bitBuffer = 0;
    reader->bitCount = 0;
    reader->tagStart = 0;
    reader->tagEnd = kOpenTagEnd;
    reader->tagCode = -1;
    reader->textVersion = textVersion;
    reader->length = length < 0 ? 0 : length;
    reader->sizeLimit = kNoLimit;
    reader->baseOffset = kNoLimit;
    // A range inside the owner's buffer is bounded by what has arrived there.
    if (owner != nullptr && owner->dataBuffer != nullptr && data >= owner->dataBuffer &&
        data <= owner->dataBuffer + owner->dataLength) {
        const int32_t distance = static_cast<int32_t>(data - owner->dataBuffer);
        reader->sizeLimit = owner->dataLength - distance;
        reader->baseOffset = distance;
        if (reader->length > reader->sizeLimit)
            reader->length = reader->sizeLimit;
    }
    if (sizeLimit >= 0)
        reader->sizeLimit = sizeLimit;
    if (baseOffset >= 0)
        reader->baseOffset = baseOffset;
}

int32_t SwfReader::ReadableEnd() const {
    if (position >= tagStart && position <= tagEnd && tagEnd < length)
        return tagEnd;
    return length;
}

uint8_t SwfReader::ByteAt(int64_t offset) const {
    return offset >= 0 && offset < ReadableEnd() ? data[offset] : 0;
}

int32_t SwfReader::ReadTagHeader(int32_t limit) {
    if (baseOffset != kNoLimit && static_cast<int64_t>(position) + baseOffset < 0)
        return kTagMalformed;
    if (position < 0 || (sizeLimit != kNoLimit && position > sizeLimit))
        return kTagMalformed;
    // Bytes that are not there are never read, whatever the caller allows.
    const int64_t end = limit < length ? limit : length;
    tagStart = position;
    if (static_cast<int64_t>(position) + 2 > end)
        return kTagIncomplete;
    const uint32_t word = static_cast<uint32_t>(data[position]) | static_cast<uint32_t>(data[position + 1]) << 8;
    int64_t at = position + 2;
    int64_t bodyLength = word & 0x3F;
    if (bodyLength == 0x3F) {
        if (at + 4 > end)
            return kTagIncomplete;
        const uint32_t longLength = static_cast<uint32_t>(data[at]) | static_cast<uint32_t>(data[at + 1]) << 8 |
                                    static_cast<uint32_t>(data[at + 2]) << 16 |
                                    static_cast<uint32_t>(data[at + 3]) << 24;
        if (longLength > static_cast<uint32_t>(INT32_MAX))
            return kTagMalformed;
        bodyLength = longLength;
        at += 4;
    }
    const int64_t bodyEnd = at + bodyLength;
    if (bodyEnd > end)
        return kTagIncomplete;
    position = static_cast<int32_t>(at);
    tagEnd = static_cast<int32_t>(bodyEnd);
    tagCode = static_cast<int32_t>(word >> 6);
    bitCount = 0;
    return tagCode;
}

int32_t SwfReader::MeasureTags(int32_t start) {
    const int32_t saved = position;
    position = start;
    int32_t result = 0;
    for (;;) {
        const int32_t code = ReadTagHeader(0x1FFFFFFF);
        if (code == kTagMalformed) {
            if (owner != nullptr && owner->player != nullptr)
                owner->player->SetBadMovie();
            break;
        }
        if (code == kTagIncomplete)
            break;
        if (code == kTagEnd) {
            result = position;
            break;
        }
        position = tagEnd;
    }
    if (result == 0)
        position = saved;
    return result;
}

uint8_t SwfReader::GetByte() {
    const uint8_t v = ByteAt(position);
    ++position;
    return v;
}

uint16_t SwfReader::GetWord() {
    const uint16_t v = static_cast<uint16_t>(ByteAt(position) | ByteAt(int64_t(position) + 1) << 8);
    position += 2;
    return v;
}

uint32_t SwfReader::GetDWord() {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | ByteAt(int64_t(position) + i);
    position += 4;
    return v;
}

uint8_t SwfReader::GetByteChecked() {
    if (baseOffset != kNoLimit && int64_t(position) + baseOffset < 0)
        return 0;
    if (int64_t(position) + 1 > (sizeLimit < length ? sizeLimit : length) || position < 0)
        return 0;
    return GetByte();
}

uint16_t SwfReader::GetWordChecked() {
    if (baseOffset != kNoLimit && int64_t(position) + baseOffset < 0)
        return 0;
    if (int64_t(position) + 2 > (sizeLimit < length ? sizeLimit : length) || position < 0)
        return 0;
    return GetWord();
}

const char* SwfReader::GetString() {
    const int32_t end = ReadableEnd();
    if (position < 0 || position >= end)
        return nullptr;
    const void* zero = std::memchr(data + position, 0, static_cast<size_t>(end - position));
    if (zero == nullptr) {
        position = end;
        return nullptr;
    }
    const char* text = reinterpret_cast<const char*>(data + position);
    position = static_cast<int32_t>(static_cast<const uint8_t*>(zero) - data) + 1;
    return text;
}

const char* SwfReader::GetStringChecked() {
    if (baseOffset != kNoLimit && int64_t(position) + baseOffset < 0)
        return nullptr;
    if (sizeLimit != kNoLimit && position >= sizeLimit)
        return nullptr;
    return GetString();
}

int32_t SwfReader::SkipStringChecked() {
    const int32_t end = ReadableEnd();
    if (position < 0 || position >= end)
        return position;
    const void* zero = std::memchr(data + position, 0, static_cast<size_t>(end - position));
    position = zero == nullptr ? end : static_cast<int32_t>(static_cast<const uint8_t*>(zero) - data) + 1;
    return position;
}

char* SwfReader::GetStringCopy() {
    const int32_t end = ReadableEnd();
    const int32_t start = position < 0 ? end : position;
    int32_t size = 0;
    if (start < end) {
        const void* zero = std::memchr(data + start, 0, static_cast<size_t>(end - start));
        size = zero == nullptr ? end - start : static_cast<int32_t>(static_cast<const uint8_t*>(zero) - (data + start));
    }
    char* copy = static_cast<char*>(PlayerMemory::Allocate(nullptr, nullptr, static_cast<size_t>(size) + 1));
    if (copy == nullptr)
        return nullptr;
    if (size > 0)
        std::memcpy(copy, data + start, static_cast<size_t>(size));
    copy[size] = 0;
    if (start < end)
        position = start + size < end ? start + size + 1 : end;
    return copy;
}

char* SwfReader::GetStringCopyChecked() {
    if (baseOffset != kNoLimit && int64_t(position) + baseOffset < 0)
        return nullptr;
    if (position < 0 || position >= length || (sizeLimit != kNoLimit && position >= sizeLimit))
        return nullptr;
    return GetStringCopy();
}

uint32_t SwfReader::GetBits(int32_t count) {
    if (count <= 0)
        return 0;
    if (count > 32)
        count = 32;
    uint64_t result = 0;
    int32_t wanted = count;
    while (wanted > 0) {
        if (bitCount == 0) {
            bitBuffer = static_cast<uint32_t>(ByteAt(position)) << 24 |
                        static_cast<uint32_t>(ByteAt(int64_t(position) + 1)) << 16 |
                        static_cast<uint32_t>(ByteAt(int64_t(position) + 2)) << 8 | ByteAt(int64_t(position) + 3);
            position += 4;
            bitCount = 32;
        }
        const int32_t take = wanted < bitCount ? wanted : bitCount;
        result = result << take | (static_cast<uint64_t>(bitBuffer) >> (32 - take));
        bitBuffer = take == 32 ? 0 : bitBuffer << take;
        bitCount -= take;
        wanted -= take;
    }
    return static_cast<uint32_t>(result);
}

int32_t SwfReader::GetSBits(int32_t count) {
    if (count <= 0)
        return 0;
    if (count > 32)
        count = 32;
    const uint32_t raw = GetBits(count);
    if (count == 32)
        return static_cast<int32_t>(raw);
    const uint32_t sign = 1u << (count - 1);
    return static_cast<int32_t>((raw ^ sign) - sign);
}

void SwfReader::AlignBits() {
    position -= bitCount / 8;
    bitCount = 0;
    bitBuffer = 0;
}

void SwfReader::GetRect(SRect* rect) {
    bitCount = 0;
    const int32_t nbits = static_cast<int32_t>(GetBits(5));
    rect->xmin = GetSBits(nbits);
    rect->xmax = GetSBits(nbits);
    rect->ymin = GetSBits(nbits);
    rect->ymax = GetSBits(nbits);
    AlignBits();
}

void SwfReader::GetMatrix(SMatrix* matrix) {
    bitCount = 0;
    *matrix = SMatrix::Identity();
    if (GetBit()) {
        const int32_t n = static_cast<int32_t>(GetBits(5));
        matrix->a = GetSBits(n);
        matrix->d = GetSBits(n);
    }
    if (GetBit()) {
        const int32_t n = static_cast<int32_t>(GetBits(5));
        matrix->b = GetSBits(n);
        matrix->c = GetSBits(n);
    }
    const int32_t n = static_cast<int32_t>(GetBits(5));
    matrix->tx = GetSBits(n);
    matrix->ty = GetSBits(n);
    AlignBits();
}

void SwfReader::GetColorTransform(ColorTransform* transform, bool withAlpha) {
    bitCount = 0;
    *transform = ColorTransform::Identity();
    const bool hasAdd = GetBit();
    const bool hasMultiply = GetBit();
    const int32_t n = static_cast<int32_t>(GetBits(4));
    transform->flags = static_cast<uint8_t>((hasAdd ? 2 : 0) | (hasMultiply ? 1 : 0));
    if (hasMultiply) {
        transform->redMultiply = static_cast<int16_t>(GetSBits(n));
        transform->greenMultiply = static_cast<int16_t>(GetSBits(n));
        transform->blueMultiply = static_cast<int16_t>(GetSBits(n));
        if (withAlpha)
            transform->alphaMultiply = static_cast<int16_t>(GetSBits(n));
    }
    if (hasAdd) {
        transform->redAdd = static_cast<int16_t>(GetSBits(n));
        transform->greenAdd = static_cast<int16_t>(GetSBits(n));
        transform->blueAdd = static_cast<int16_t>(GetSBits(n));
        if (withAlpha)
            transform->alphaAdd = static_cast<int16_t>(GetSBits(n));
    }
    AlignBits();
}

SRgba SwfReader::GetRgb(bool withAlpha) {
    SRgba rgba;
    rgba.red = GetByte();
    rgba.green = GetByte();
    rgba.blue = GetByte();
    rgba.alpha = withAlpha ? GetByte() : 255;
    return rgba;
}

int32_t SwfReader::GetData(void* buffer, int32_t count) {
    const int32_t end = tagEnd < length ? tagEnd : length;
    if (count <= 0 || position < 0 || position >= end)
        return 0;
    const int32_t n = count < end - position ? count : end - position;
    std::memcpy(buffer, data + position, static_cast<size_t>(n));
    position += n;
    return n;
}

} // namespace Vesk
