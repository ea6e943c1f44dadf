#pragma once
// A stream over memory: a reader over a caller's buffer, or a writer into a
// buffer it owns and grows in fixed steps. Reads past the data and writes past a
// capacity that cannot grow are refused: nothing moves, a read destination is
// zero-filled, the operation answers 0 and the stream's error flag is set.

#include "kestle/containers/bigarray.h"
#include "kestle/file/serializationstream.h"
#include "kestle/memory/memallochelper.h"

#include <cstdint>

class MemoryStream : public SerializationStream {
public:
    KESTLE_MEMORY_OPERATORS

    static constexpr uint8_t kReading = 1;
    static constexpr uint8_t kOwnsBuffer = 2;

    // A stream over the caller's buffer (kept alive by the caller). Null when
    // memory is short.
    static MemoryStream* CreateReader(const void* buffer, uint32_t size, bool write);
    // A stream over a new owned block of the capacity (none for 0) that grows by
    // growthStep (0: never grows).
    static MemoryStream* CreateWriter(uint32_t capacity, uint32_t growthStep, bool write);

    MemoryStream(const void* buffer, uint32_t size, bool write);
    MemoryStream(uint32_t capacity, uint32_t growthStep, bool write);
    ~MemoryStream() override;

    bool Open(const StreamEntryHeader* header, uintptr_t argument) override;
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
    void Skip(uint32_t count) override;
    StreamPosition* PushPosition() override;
    void SeekTo(const StreamPosition* record) override;
    void PopPosition(StreamPosition* record) override;
    void RestorePosition() override;
    int32_t DistanceFrom(const StreamPosition* record) override;
    void Flush() override {}
    void Close() override;
    bool IsReading() override { return (m_state & kReading) != 0; }
    uint64_t BytesLeft() override { return IsReading() ? m_size - uint32_t(m_cursor - m_start) : 0; }

    // Moves the cursor back by up to n bytes; returns the bytes moved.
    uint32_t MoveBack(uint32_t n);
    void GetWritten(const uint8_t** data, uint32_t* size) const;
    uint32_t GetSize() const { return uint32_t(m_cursor - m_start); }
    // Refused (false) for an offset beyond the size or capacity.
    bool SetOffset(uint32_t offset);
    // Grows (when growable) to at least *length bytes; *length becomes the capacity.
    uint8_t* GetBuffer(uint32_t* length);
    // Hands the buffer to the array (size = bytes written); the stream stops
    // owning and growing it.
    void TakeBuffer(BigArray<uint8_t>* out);
    bool HasError() const { return m_error; }
    uint32_t GetCapacity() const { return m_size; }

private:
    bool Grow(uint32_t n);
    // Reading: true when n bytes are left. Writing: true when n bytes fit,
    // growing first. Sets the error flag when not.
    bool Fits(uint32_t n);
    uint32_t ReadScalar(void* value, uint32_t size);
    uint32_t WriteScalar(const void* value, uint32_t size);

    uint8_t* m_start = nullptr;
    uint8_t* m_cursor = nullptr;
    uint32_t m_size = 0;
    BigArray<StreamPosition*> m_positions;
    uint32_t m_seekSaved = 0;
    uint32_t m_growthStep = 0;
    uint8_t m_state = 0;
    bool m_error = false;
};
