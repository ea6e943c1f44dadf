#pragma once
// A stream over a whole file loaded by key through the data loader (inflated
// when it is a compressed block), or, for writing, over a growing buffer that
// the caller takes afterwards. Multi-byte values are swapped when the swap flag
// is set. Reads past the data are refused: the destination is zero-filled, the
// read answers 0 and the error flag is set.

#include "kestle/file/serializationstream.h"
#include "kestle/memory/memallochelper.h"

#include <cstdint>

class KeyedMemoryStream : public SerializationStream {
public:
    KESTLE_MEMORY_OPERATORS

    // Smallest growth of the write buffer.
    static constexpr uint32_t kMinGrowth = 0x200000;

    // A stream opened on the data of the key (key 0: an empty stream; for
    // writing, an empty growing buffer). Null when memory is short.
    static KeyedMemoryStream* Create(uint32_t key, bool write, uint8_t callerByte);

    KeyedMemoryStream(uint32_t key, bool write, uint8_t callerByte);
    ~KeyedMemoryStream() override;

    // A write stream takes the entry's name, path and size words from the header.
    bool Open(const StreamEntryHeader* header, uintptr_t key) override;
    // Hands the description to the data loader's write-out.
    void Describe(StreamDescription* out) override;
    bool IsEmpty() override;
    StreamValueRecord* ReadValueRecord(StreamValueRecord** out) override;
    uint32_t Read64(uint64_t* value) override;
    uint32_t Read32(uint32_t* value) override;
    uint32_t Read16(uint16_t* value) override;
    uint32_t Read8(uint8_t* value) override;
    uint32_t ReadBytes(void* buffer, uint32_t count) override;
    uint32_t WriteValueRecord(const StreamValueRecord* record) override;
    uint32_t Write64(uint64_t value) override;
    uint32_t Write32(uint32_t value) override;
    uint32_t Write16(uint16_t value) override;
    uint32_t Write8(uint8_t value) override;
    uint32_t WriteBytes(const void* buffer, uint32_t count) override;
    // Writing: moves past count bytes without writing them. With skipping
    // without growth the move makes no room; the next write grows the buffer
    // to cover the gap (zero-filled) and itself.
    void Skip(uint32_t count) override;
    StreamPosition* PushPosition() override;
    void SeekTo(const StreamPosition* record) override;
    void PopPosition(StreamPosition* record) override;
    void RestorePosition() override;
    int32_t DistanceFrom(const StreamPosition* record) override;
    void Flush() override {}
    void Close() override;
    bool IsReading() override { return m_reading != 0; }
    uint64_t BytesLeft() override { return m_reading ? uint64_t(uint32_t(m_size)) - uint64_t(m_cursor - m_start) : 0; }

    // The write operations under the names the binary serializer uses.
    uint32_t PutU64(uint64_t value) { return Write64(value); }
    uint32_t PutU32(uint32_t value) { return Write32(value); }
    uint32_t PutU16(uint16_t value) { return Write16(value); }
    uint32_t PutU8(uint8_t value) { return Write8(value); }
    uint32_t PutBytes(const void* source, uint32_t count) { return WriteBytes(source, count); }

    // Whether Skip leaves the buffer as it is.
    virtual bool SkipsWithoutGrowth() const { return m_skipWithoutGrowth != 0; }
    void SetSkipWithoutGrowth(bool on) { m_skipWithoutGrowth = on ? 1 : 0; }

    // The bytes written so far (writing) or the loaded data (reading).
    const uint8_t* GetData() const { return m_start; }
    // Skipped bytes included.
    uint32_t GetWrittenSize() const { return uint32_t(Used()); }
    uint32_t GetCapacity() const { return m_reading ? 0 : uint32_t(m_size); }
    uint32_t GetDataSize() const { return m_reading ? uint32_t(m_size) : 0; }
    uint32_t GetKey() const { return m_key; }
    const char* GetName() const { return m_name; }
    const char* GetPath() const { return m_path; }
    bool HasError() const { return m_error; }

private:
    bool OpenKey(uint32_t key, bool write);
    void Reset();
    bool Fits(uint32_t n);
    // The cursor's offset from the start, a skip past the buffer's end included.
    uint64_t Used() const { return uint64_t(m_cursor - m_start) + m_skipAhead; }
    // Moves the cursor to the offset, keeping it inside the buffer.
    void SetUsed(uint64_t used);
    uint32_t ReadScalar(void* value, uint32_t size);
    uint32_t WriteScalar(const void* value, uint32_t size);

    uint8_t* m_writeBuffer = nullptr;
    uint32_t m_writeCapacity = 0;
    uint8_t* m_start = nullptr;
    uint8_t* m_cursor = nullptr;
    int32_t m_size = 0;
    uint8_t m_reading = 0;
    uint8_t m_ownsData = 0;
    uint8_t m_callerByte = 0;
    int32_t m_seekSaved = 0;
    uint32_t m_key = 0;
    char m_name[128] = {};
    char m_path[255] = {};
    uint32_t m_descriptionWord = 0;
    uint32_t m_sizeWords[3] = {0, 0, 0};
    int32_t m_state = -1;
    uint8_t m_closed = 0;
    uint32_t m_extra[2] = {0, 0};
    bool m_error = false;
    uint8_t m_skipWithoutGrowth = 0;
    // Bytes skipped beyond the buffer's end; the cursor waits at the end.
    uint64_t m_skipAhead = 0;
};
