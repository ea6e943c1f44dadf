#include "qv/common/writeablememorystream.h"

#include <algorithm>
#include <cstring>

#include "qv/common/byteorder.h"
#include "qv/common/logger.h"
#include "qv/common/messagereader.h"

namespace qv::common {

WriteableMemoryStream::WriteableMemoryStream() = default;

WriteableMemoryStream::~WriteableMemoryStream()
{
    Clear();
}

uint32_t WriteableMemoryStream::GetAvailable() const
{
    return static_cast<uint32_t>(myWritten - myReadPosition);
}

uint32_t WriteableMemoryStream::ReadBytes(void* destination, uint32_t count, bool consume)
{
    if (!myHead)
        return 0;
    uint32_t n = std::min(count, GetAvailable());
    // A message is not readable until it is finished.
    if (myHeaderBuffer)
        QV_ASSERT(myReadPosition + n <= myHeaderPosition);
    uint8_t* out = static_cast<uint8_t*>(destination);
    WriteBuffer* block = myHead.Get();
    uint32_t offset = myHeadOffset;
    uint32_t done = 0;
    while (done < n) {
        if (offset == static_cast<uint32_t>(block->myCapacity)) {
            block = block->myNext.Get();
            offset = 0;
        }
        uint32_t piece = std::min(n - done, static_cast<uint32_t>(block->myUsed) - offset);
        if (out)
            memcpy(out + done, block->myData + offset, piece);
        offset += piece;
        done += piece;
    }
    if (consume) {
        // A full block always has a successor: step past it so it can be released.
        if (offset == static_cast<uint32_t>(block->myCapacity) && block->myNext) {
            block = block->myNext.Get();
            offset = 0;
        }
        myReadPosition += n;
        myHead = block;
        myHeadOffset = offset;
    }
    return n;
}

uint32_t WriteableMemoryStream::Peek(void* destination, uint32_t count) const
{
    return const_cast<WriteableMemoryStream*>(this)->ReadBytes(destination, count, false);
}

uint32_t WriteableMemoryStream::Skip(uint32_t count)
{
    return ReadBytes(nullptr, count, true);
}

uint32_t WriteableMemoryStream::Read(void* destination, uint32_t count)
{
    return ReadBytes(destination, count, true);
}

WriteBuffer* WriteableMemoryStream::NewTail()
{
    WriteBufferChain block = WriteBufferChain::Adopt(WriteBuffer::Create());
    if (myTail)
        myTail->myNext = block;
    else
        myHead = block;
    myTail = std::move(block);
    return myTail.Get();
}

uint32_t WriteableMemoryStream::Write(const void* source, uint32_t count)
{
    const uint8_t* in = static_cast<const uint8_t*>(source);
    WriteBuffer* tail = myTail ? myTail.Get() : NewTail();
    uint32_t done = 0;
    while (done < count) {
        uint32_t n = std::min(count - done, static_cast<uint32_t>(tail->myCapacity - tail->myUsed));
        if (in)
            memcpy(tail->myData + tail->myUsed, in + done, n);
        tail->myUsed += static_cast<int>(n);
        done += n;
        // A full block gets its successor at once, even when the write ends here.
        if (tail->myUsed == tail->myCapacity)
            tail = NewTail();
    }
    myWritten += count;
    return count;
}

uint32_t WriteableMemoryStream::WriteUninitialised(uint32_t count)
{
    return Write(nullptr, count);
}

void WriteableMemoryStream::Reserve(uint32_t count)
{
    WriteBuffer* tail = myTail ? myTail.Get() : NewTail();
    myHeaderBuffer = tail;
    myHeaderOffset = static_cast<uint32_t>(tail->myUsed);
    myHeaderPosition = myWritten;
    WriteUninitialised(count);
}

void WriteableMemoryStream::OverwriteReserved(const void* source, uint32_t count)
{
    QV_ASSERT(myHeaderBuffer && myHeaderPosition + count <= myWritten);
    const uint8_t* in = static_cast<const uint8_t*>(source);
    WriteBuffer* block = myHeaderBuffer.Get();
    uint32_t offset = myHeaderOffset;
    uint32_t done = 0;
    while (done < count) {
        // A header in the last bytes of a block continues at the start of the next.
        if (offset == static_cast<uint32_t>(block->myCapacity)) {
            block = block->myNext.Get();
            offset = 0;
        }
        uint32_t n = std::min(count - done, static_cast<uint32_t>(block->myCapacity) - offset);
        memcpy(block->myData + offset, in + done, n);
        offset += n;
        done += n;
    }
}

void WriteableMemoryStream::Clear()
{
    myHeaderBuffer.Reset();
    myHead.Reset();
    myTail.Reset();
    myHeadOffset = 0;
    myHeaderOffset = 0;
    myHeaderPosition = 0;
    myReadPosition = 0;
    myWritten = 0;
}

void WriteableMemoryStream::AppendChain(WriteBufferChain chain)
{
    for (WriteBuffer* block = chain.Get(); block; block = block->myNext.Get())
        Write(block->myData, static_cast<uint32_t>(block->myUsed));
}

void WriteableMemoryStream::BeginMessage(uint16_t type)
{
    EndMessage();
    Reserve(kHeaderSize);
    ++myOpenCount;
    myMessageLength = 0;
    myMessageTotal = 0;
    WriteUInt16(type);
}

void WriteableMemoryStream::BeginControlMessage(uint16_t type)
{
    BeginMessage(type);
    myControl = true;
}

void WriteableMemoryStream::SetMessageLimit(uint32_t limit)
{
    QV_ASSERT(limit >= 2 && limit <= kMaxTcpMessageLength);
    myMessageLimit = limit;
}

void WriteableMemoryStream::WriteRaw(const void* bytes, uint32_t count)
{
    if (myHeaderBuffer) {
        QV_ASSERT(count <= myMessageLimit && myMessageLength + count <= myMessageLimit);
        myMessageLength += count;
        myMessageTotal += count;
    }
    uint32_t written = Write(bytes, count);
    QV_ASSERT(written == count);
}

void WriteableMemoryStream::WriteBool(bool value)
{
    WriteUInt8(value ? 1 : 0);
}

void WriteableMemoryStream::WriteUInt8(uint8_t value)
{
    WriteRaw(&value, 1);
}

void WriteableMemoryStream::WriteInt8(int8_t value)
{
    WriteRaw(&value, 1);
}

void WriteableMemoryStream::WriteUInt16(uint16_t value)
{
    uint16_t wire = ToBigEndian16(value);
    WriteRaw(&wire, 2);
}

void WriteableMemoryStream::WriteInt16(int16_t value)
{
    WriteUInt16(static_cast<uint16_t>(value));
}

void WriteableMemoryStream::WriteUInt32(uint32_t value)
{
    uint32_t wire = ToBigEndian32(value);
    WriteRaw(&wire, 4);
}

void WriteableMemoryStream::WriteInt32(int32_t value)
{
    WriteUInt32(static_cast<uint32_t>(value));
}

void WriteableMemoryStream::WriteUInt64(uint64_t value)
{
    uint64_t wire = ToBigEndian64(value);
    WriteRaw(&wire, 8);
}

void WriteableMemoryStream::WriteInt64(int64_t value)
{
    WriteUInt64(static_cast<uint64_t>(value));
}

void WriteableMemoryStream::WriteText8(const char* characters, uint16_t count)
{
    WriteUInt16(count);
    WriteRaw(characters, count);
}

void WriteableMemoryStream::WriteText16(const char16_t* characters, uint16_t count)
{
    WriteUInt16(count);
    // Characters go out in memory order: little-endian UTF-16.
    for (uint16_t i = 0; i < count; ++i) {
        uint8_t pair[2] = {static_cast<uint8_t>(characters[i] & 0xFF),
                           static_cast<uint8_t>(characters[i] >> 8)};
        WriteRaw(pair, 2);
    }
}

void WriteableMemoryStream::WriteBytes(const void* bytes, uint16_t count)
{
    WriteUInt16(count);
    WriteRaw(bytes, count);
}

void WriteableMemoryStream::EndMessage()
{
    if (myMessageLength == 0)
        return;
    if (myHeaderBuffer) {
        uint8_t header[kHeaderSize];
        uint16_t body = static_cast<uint16_t>(myMessageLength - 2);
        header[0] = static_cast<uint8_t>(body >> 8);
        header[1] = static_cast<uint8_t>(body & 0xFF);
        header[2] = myMark || myControl ? kMarkFlag : 0;
        OverwriteReserved(header, kHeaderSize);
        myHeaderBuffer.Reset();
    }
    myMessageLength = 0;
    myMessageTotal = 0;
    myControl = false;
}

void WriteableMemoryStream::ForwardMessage(const MessageReader& message)
{
    BeginMessage(message.GetType());
    uint32_t left = message.GetBodySize();
    uint8_t piece[1024];
    while (left > 0) {
        uint32_t n = message.GetSource()->Read(piece, std::min<uint32_t>(left, sizeof piece));
        QV_ASSERT(n > 0);
        WriteRaw(piece, n);
        left -= n;
    }
}

WriteBufferChain WriteableMemoryStream::TakeBuffers()
{
    EndMessage();
    // A reserved header of an empty message is dropped with its bytes.
    if (myHeaderBuffer && myMessageLength == 0) {
        myHeaderBuffer.Reset();
    }
    if (myHead && myHeadOffset > 0) {
        // Consumed bytes stay behind: move the head block's rest to its front.
        WriteBuffer* head = myHead.Get();
        memmove(head->myData, head->myData + myHeadOffset, static_cast<size_t>(head->myUsed) - myHeadOffset);
        head->myUsed -= static_cast<int>(myHeadOffset);
        myHeadOffset = 0;
    }
    WriteBufferChain chain = std::move(myHead);
    Clear();
    return chain;
}

void WriteableMemoryStream::MoveContentFrom(WriteableMemoryStream& other)
{
    ResetMessages();
    AppendChain(other.TakeBuffers());
}

void WriteableMemoryStream::ResetMessages()
{
    Clear();
    myOpenCount = 0;
    myMessageLength = 0;
    myMessageTotal = 0;
    myControl = false;
}

} // namespace qv::common
