#pragma once
// A cursor over a shared Buffer: writes append to the content, reads consume from a read
// position. Every read checks what remains first; a short read raises the error flag,
// which stays up for the stream's life so a caller can test it once per message.

#include "ostrel/core/buffer.h"

#include <cstdint>

namespace Ostrel {

class ByteStream {
public:
    static constexpr uint32_t kDefaultCapacity = 1024;

    ByteStream();
    // Takes its own reference to the buffer.
    explicit ByteStream(Buffer* buffer);
    ByteStream(const ByteStream&) = delete;
    ByteStream& operator=(const ByteStream&) = delete;
    ~ByteStream();

    bool Write(const void* data, uint32_t size, uint32_t count = 1);
    // The typed coders' paths: Put appends n bytes; Get reads n bytes or, when fewer
    // remain, reads nothing, raises the error flag and answers false (as CheckRead).
    bool Put(const void* data, uint32_t n) { return m_buffer->AppendInPlace(data, n) || Write(data, n); }
    // True when n bytes remain, without a log line or the error flag.
    bool CanRead(uint64_t n) const {
        const uint32_t size = m_buffer->PeekContentSize();
        return size <= m_buffer->GetBufferSize() && m_position <= size && n <= size - m_position;
    }
    bool Get(void* data, uint32_t n) {
        const uint32_t size = m_buffer->PeekContentSize();
        if (size <= m_buffer->GetBufferSize() && m_position <= size && n <= size - m_position) {
            if (n != 0)
                __builtin_memcpy(data, m_buffer->GetData() + m_position, n);
            m_position += n;
            return true;
        }
        return GetSlow(data, n);
    }
    // A short read copies what remains, moves to the end and answers false.
    bool Read(void* data, uint32_t size, uint32_t count = 1);
    // True when n bytes remain; otherwise logs the limit line and raises the error flag.
    bool CheckRead(uint64_t n);
    bool SetPosition(uint32_t position);
    bool SetContentSize(uint32_t size);
    void Append(const Buffer& buffer);
    void ReadRest(Buffer& target);
    void ReadRest(ByteStream& target);
    void Reset();
    void Trace(uint32_t flags) const;

    uint32_t GetPosition() const { return m_position; }
    uint32_t GetContentSize() const { return m_buffer->GetContentSize(); }
    uint32_t GetRemaining() const;
    const uint8_t* GetCurrent() const { return m_buffer->GetData() + m_position; }
    bool GetErrorFlag() const { return m_error; }
    void RaiseErrorFlag() { m_error = true; }
    Buffer* GetBuffer() const { return m_buffer; }

private:
    bool GetSlow(void* data, uint32_t n);

    bool m_error = false;
    Buffer* m_buffer;
    uint32_t m_position = 0;
};

} // namespace Ostrel
