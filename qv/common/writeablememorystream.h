#pragma once
// An in-memory byte stream over a chain of write buffers, and the writer of message
// frames. A frame on the wire (numbers big-endian): body length N (2 bytes), flags
// (1 byte, 2 when the stream's mark flag is set), type (2 bytes), N body bytes.
// Type plus body never exceed the writer's limit (kMaxMessageLength, raised to
// kMaxTcpMessageLength for TCP connections); a writer that would go past it is an
// invariant violation, never a wrapped length on the wire.

#include <cstdint>

#include "qv/common/istream.h"
#include "qv/common/writebuffer.h"

namespace qv::common {

class MessageReader;

class WriteableMemoryStream : public IStream {
public:
    static constexpr uint32_t kHeaderSize = 3;       // length + flags, patched at the end
    static constexpr uint32_t kFrameHeaderSize = 5;  // length + flags + type
    static constexpr uint32_t kMaxMessageLength = 32765;  // type + body
    static constexpr uint32_t kMaxBodyLength = kMaxMessageLength - 2;
    static constexpr uint32_t kMaxTcpMessageLength = 65537;  // a 16-bit body length plus the type
    static constexpr uint8_t kMarkFlag = 2;

    WriteableMemoryStream();
    ~WriteableMemoryStream() override;
    WriteableMemoryStream(const WriteableMemoryStream&) = delete;
    WriteableMemoryStream& operator=(const WriteableMemoryStream&) = delete;

    uint32_t GetAvailable() const override;
    uint32_t Read(void* destination, uint32_t count) override;
    uint32_t Skip(uint32_t count) override;
    uint32_t Peek(void* destination, uint32_t count) const override;
    uint32_t Write(const void* source, uint32_t count) override;
    uint32_t WriteUninitialised(uint32_t count) override;

    // Reserves count bytes at the write position for a later OverwriteReserved.
    void Reserve(uint32_t count);
    void OverwriteReserved(const void* source, uint32_t count);
    // Empties the stream (message state excepted).
    void Clear();
    // Appends a whole chain's bytes, releasing the chain.
    void AppendChain(WriteBufferChain chain);

    // Messages.
    void BeginMessage(uint16_t type);
    // A message with the flag bit set, whatever the stream's mark.
    void BeginControlMessage(uint16_t type);
    // Type plus body of one message; at most kMaxTcpMessageLength.
    void SetMessageLimit(uint32_t limit);
    uint32_t GetMessageLimit() const { return myMessageLimit; }
    void WriteBool(bool value);
    void WriteUInt8(uint8_t value);
    void WriteInt8(int8_t value);
    void WriteUInt16(uint16_t value);
    void WriteInt16(int16_t value);
    void WriteUInt32(uint32_t value);
    void WriteInt32(int32_t value);
    void WriteUInt64(uint64_t value);
    void WriteInt64(int64_t value);
    void WriteText8(const char* characters, uint16_t count);
    void WriteText16(const char16_t* characters, uint16_t count);
    void WriteBytes(const void* bytes, uint16_t count);
    void WriteRaw(const void* bytes, uint32_t count);
    void EndMessage();
    void ForwardMessage(const MessageReader& message);
    // Ends an open message and moves the chain out (consumed bytes dropped); the
    // stream is left empty and the caller owns the chain.
    WriteBufferChain TakeBuffers();
    WriteBufferChain DetachChain() { return TakeBuffers(); }
    void MoveContentFrom(WriteableMemoryStream& other);
    void ResetMessages();
    void SetMark() { myMark = true; }
    bool IsEmpty() const { return GetAvailable() == 0; }
    bool HasOpenMessage() const { return myHeaderBuffer.Get() != nullptr; }

private:
    // Reads up to count bytes (into destination when given); consume moves the head.
    uint32_t ReadBytes(void* destination, uint32_t count, bool consume);
    WriteBuffer* NewTail();

    uint64_t myReadPosition = 0;
    WriteBufferChain myHead;
    uint32_t myHeadOffset = 0;
    uint64_t myHeaderPosition = 0;
    WriteBufferChain myHeaderBuffer;
    uint32_t myHeaderOffset = 0;
    uint64_t myWritten = 0;
    WriteBufferChain myTail;

    uint32_t myOpenCount = 0;
    uint32_t myMessageLength = 0;
    uint64_t myMessageTotal = 0;
    uint32_t myMessageLimit = kMaxMessageLength;
    bool myMark = false;
    bool myControl = false;
};

// What an owner writes messages into.
using MessageWriter = WriteableMemoryStream;

} // namespace qv::common
