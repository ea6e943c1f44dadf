#pragma once
// The abstract stream that serializer back-ends read and write. Values of 16, 32
// and 64 bits are byte-swapped when flag bit 0 is set; single bytes and byte
// blocks never are. Reads and writes return the number of whole items moved.
// Records handed out by ReadValueRecord come from the memory interface; the
// caller frees them (System::Memory::FreeBlock). Position records are freed by
// PopPosition.

#include <cstdint>

// What opens one entry of a keyed stream (link-queue saves and loads by id): the
// entry's folder and name, the class it holds, its size words and build stamp.
// A stream that sees alreadyOpen set treats the open as done.
struct StreamEntryHeader {
    const char* folder = nullptr;
    const char* name = nullptr;
    uint32_t classID = 0;
    uint32_t entryInfo[2] = {0, 0};
    uint32_t buildStamp = 0;
    uint32_t reserved = 0;
    uint8_t alreadyOpen = 0;
};

struct StreamDescription {
    char name[256];
    uint32_t size;
};

// The 4-byte records of ReadValueRecord / WriteValueRecord and of the position stack.
struct StreamValueRecord {
    uint32_t value;
};
struct StreamPosition {
    uint32_t position;
};

class SerializationStream {
public:
    static constexpr uint32_t kSwapBytes = 1u; // flag bit 0

    SerializationStream() = default;
    SerializationStream(const SerializationStream&) = delete;
    SerializationStream& operator=(const SerializationStream&) = delete;
    virtual ~SerializationStream() = default;

    // Operations in the interface's table order.
    // Reopens on the data the argument identifies; the header may be null.
    virtual bool Open(const StreamEntryHeader* header, uintptr_t argument) = 0;
    virtual void Describe(StreamDescription* out) = 0;
    virtual bool IsEmpty() = 0;
    virtual void GetVersion(uint32_t* first, uint32_t* second) {
        *first = m_version[0];
        *second = m_version[1];
    }
    // Allocates a zeroed record, reads a 32-bit value into it, stores it in *out
    // and returns it (null when the record cannot be had).
    virtual StreamValueRecord* ReadValueRecord(StreamValueRecord** out) = 0;
    virtual uint32_t Read64(uint64_t* value) = 0;
    virtual uint32_t Read32(uint32_t* value) = 0;
    virtual uint32_t Read16(uint16_t* value) = 0;
    virtual uint32_t Read8(uint8_t* value) = 0;
    virtual uint32_t ReadBytes(void* buffer, uint32_t count) = 0;
    virtual uint32_t WriteValueRecord(const StreamValueRecord* record) = 0;
    virtual uint32_t Write64(uint64_t value) = 0;
    virtual uint32_t Write32(uint32_t value) = 0;
    virtual uint32_t Write16(uint16_t value) = 0;
    virtual uint32_t Write8(uint8_t value) = 0;
    virtual uint32_t WriteBytes(const void* buffer, uint32_t count) = 0;
    virtual void Skip(uint32_t count) = 0;
    virtual void Reserved1() {}
    virtual StreamPosition* PushPosition() = 0;
    virtual void SeekTo(const StreamPosition* record) = 0;
    virtual void PopPosition(StreamPosition* record) = 0;
    virtual void RestorePosition() = 0;
    virtual int32_t DistanceFrom(const StreamPosition* record) = 0;
    virtual void Flush() = 0;
    virtual void Reserved2() {}
    virtual void Close() = 0;
    virtual bool IsReading() = 0;
    // Reading: the bytes still to be read, or kBytesLeftUnknown for a source that
    // cannot tell. Readers bound every length they read from the stream by it.
    static constexpr uint64_t kBytesLeftUnknown = ~uint64_t(0);
    virtual uint64_t BytesLeft() { return kBytesLeftUnknown; }

    uint32_t GetFlags() const { return m_flags; }
    void SetFlags(uint32_t flags) { m_flags = flags; }
    bool SwapsBytes() const { return (m_flags & kSwapBytes) != 0; }

protected:
    uint32_t m_flags = 0;
    uint32_t m_version[2] = {0, 0};
    uint32_t m_reserved = 0;
};
