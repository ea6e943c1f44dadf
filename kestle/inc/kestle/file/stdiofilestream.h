#pragma once
// A serialization stream over a C run-time stdio file. A stream whose open failed
// still exists: with no file, reads and writes move nothing, positions read 0,
// Skip, Seek, Flush and Close do nothing and IsEmpty is true. Positions are
// 32-bit; a file position past 2^31 - 1 is refused.

#include "kestle/containers/smallarray.h"
#include "kestle/file/serializationstream.h"
#include "kestle/memory/memallochelper.h"

#include <cstdint>
#include <cstdio>

class StdioFileStream : public SerializationStream {
public:
    KESTLE_MEMORY_OPERATORS

    // A stream allocated through the memory interface (null when it cannot be had),
    // opened "rb" for reading or "wb+" for writing. A temporary file is removed
    // from its folder as soon as it is open, so it vanishes when closed. Paths may
    // use '\' separators.
    static StdioFileStream* Create(const char* path, bool write, bool temporary);

    StdioFileStream(const char* path, bool write, bool temporary);
    ~StdioFileStream() override;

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
    // Reading: moves forward; writing: appends count zero bytes.
    void Skip(uint32_t count) override;
    // Null when there is no file, the position is past 31 bits, or memory is short.
    StreamPosition* PushPosition() override;
    void SeekTo(const StreamPosition* record) override;
    // Removes the record from the stack and frees it; a record this stream did not
    // hand out is left alone.
    void PopPosition(StreamPosition* record) override;
    void RestorePosition() override;
    int32_t DistanceFrom(const StreamPosition* record) override;
    void Flush() override;
    void Close() override;
    bool IsReading() override { return m_reading; }

    bool IsOpen() const { return m_file != nullptr; }
    // The current position, 0 without a file; -1 when past 31 bits.
    int64_t Tell() const;
    // Keep-order flag of the position stack (ordered removal on PopPosition).
    void SetOrderedPositions(bool ordered) { m_positions.SetKeepOrder(ordered); }

private:
    bool SeekAbsolute(uint32_t position);
    uint32_t ReadSwapped(void* value, uint32_t size);
    uint32_t WriteSwapped(const void* value, uint32_t size);

    std::FILE* m_file = nullptr;
    bool m_reading = false;
    SmallArray<StreamPosition*> m_positions;
    uint32_t m_saved = 0;
};
