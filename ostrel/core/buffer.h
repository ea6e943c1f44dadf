#pragma once
// Byte containers of the middleware. Buffer is the growable store under streams and
// packets (content size within a capacity); qBuffer is the byte-string value type, with
// room kept in front of its content so bytes can be put before it without moving it.

#include "ostrel/core/refcountedobject.h"
#include "ostrel/core/string.h"

#include <cstdint>

namespace Ostrel {

class Buffer : public RefCountedObject {
public:
    static constexpr uint32_t kAppend = 0xFFFFFFFF;

    explicit Buffer(uint32_t capacity = 0);
    // Two characters per byte, '0'-'9' and 'A'-'F'; an odd last character is ignored.
    explicit Buffer(const char* hexText);
    Buffer(const Buffer& other);
    Buffer& operator=(const Buffer& other);
    ~Buffer() override;

    uint8_t* GetData() const { return m_data; }
    // The content size as stored, without the clamp and trace of GetContentSize.
    uint32_t PeekContentSize() const { return m_contentSize; }
    // Appends in place when the capacity allows; false (nothing written) otherwise.
    bool AppendInPlace(const void* data, uint32_t count) {
        if (m_contentSize > m_capacity || count > m_capacity - m_contentSize)
            return false;
        if (count != 0)
            __builtin_memcpy(m_data + m_contentSize, data, count);
        m_contentSize += count;
        return true;
    }
    uint32_t GetBufferSize() const { return m_capacity; }
    void SetContentSize(uint32_t size) { m_contentSize = size; }
    void Clear() { m_contentSize = 0; }
    // A content size above the capacity is traced and clamped.
    uint32_t GetContentSize();

    void Resize(uint32_t capacity);
    // position kAppend appends after the content.
    bool Write(const void* data, uint32_t count, uint32_t position = kAppend);
    bool CopyOut(void* target, uint32_t count, uint32_t offset) const;
    uint8_t* At(uint32_t index);
    void Assign(const Buffer& other);
    void Append(const Buffer& other);
    uint8_t LastByte() const;

    bool operator==(const Buffer& other) const;
    bool operator!=(const Buffer& other) const { return !(*this == other); }

    String ToHexText() const;
    void Trace(uint32_t flags) const;

    // The one-byte packet checksum over the first length bytes, and its trailing byte.
    uint8_t ComputeChecksum(uint32_t length, uint8_t seed) const;
    // The same checksum over raw bytes (a packet inside a longer datagram).
    static uint8_t ComputeChecksum(const uint8_t* data, uint32_t length, uint8_t seed);
    void AppendChecksum(uint8_t seed);
    bool CheckChecksum(uint8_t seed);
    void RemoveChecksum();

private:
    void GrowFor(uint64_t size);

    uint8_t* m_data = nullptr;
    uint32_t m_contentSize = 0;
    uint32_t m_capacity = 0;
};

class qBuffer : public RefCountedObject {
public:
    static constexpr uint32_t kDefaultCapacity = 1024;

    explicit qBuffer(uint32_t capacity = 0, uint32_t frontRoom = 0);
    qBuffer(const qBuffer& other);
    qBuffer& operator=(const qBuffer& other);
    ~qBuffer() override;

    void Clear();
    uint32_t Size() const { return static_cast<uint32_t>(m_end - m_begin); }
    uint8_t* Data() const { return m_begin; }
    uint32_t Capacity() const { return static_cast<uint32_t>(m_last - m_first); }
    uint32_t FrontRoom() const { return static_cast<uint32_t>(m_begin - m_first); }
    uint32_t BackRoom() const { return static_cast<uint32_t>(m_last - m_end); }

    void Append(const void* data, uint32_t count);
    void Prepend(const void* data, uint32_t count);
    void Erase(uint32_t position);
    void Assign(const qBuffer& other);

    bool operator==(const qBuffer& other) const;
    bool operator!=(const qBuffer& other) const { return !(*this == other); }

    void Trace(uint32_t flags, bool withContents) const;

private:
    void Grow(uint64_t needed, const void* first, uint32_t firstCount);

    uint8_t* m_first = nullptr;
    uint8_t* m_begin = nullptr;
    uint8_t* m_end = nullptr;
    uint8_t* m_last = nullptr;
    uint32_t m_frontRoom = 0;
};

} // namespace Ostrel
