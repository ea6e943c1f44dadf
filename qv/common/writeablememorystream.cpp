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
    return myAvailable;
}

uint32_t WriteableMemoryStream::Peek(void* destination, uint32_t count) const
{
    uint8_t* out = static_cast<uint8_t*>(destination);
    uint32_t done = 0;
    uint32_t offset = myHeadOffset;
    for (WriteBuffer* block = myHead.Get(); block && done < count; block = block->myNext.Get()) {
        uint32_t used = static_cast<uint32_t>(block->myUsed);
        uint32_t n = std::min(count - done, used - offset);
        memcpy(out + done, block->myData + offset, n);
        done += n;
        offset = 0;
    }
    return done;
}

uint32_t WriteableMemoryStream::Skip(uint32_t count)
{
    uint32_t done = 0;
    while (myHead && done < count) {
        uint32_t used = static_cast<uint32_t>(myHead->myUsed);
        uint32_t n = std::min(count - done, used - myHeadOffset);
        myHeadOffset += n;
        done += n;
        if (myHeadOffset < used)
            break;
        if (myHead.Get() == myTail) {
            // Everything read: start over unless a reserved header still points here.
            if (!myHeaderBuffer) {
                myHead.Reset();
                myTail = nullptr;
                myHeadOffset = 0;
            }
            break;
        }
        WriteBufferChain next = myHead->myNext;
        myHead = std::move(next);
        myHeadOffset = 0;
    }
    myAvailable -= done;
    myReadPosition += done;
    return done;
}

uint32_t WriteableMemoryStream::Read(void* destination, uint32_t count)
{
    uint32_t n = Peek(destination, count);
    Skip(n);
    return n;
}

uint32_t WriteableMemoryStream::Write(const void* source, uint32_t count)
{
    const uint8_t* in = static_cast<const uint8_t*>(source);
    uint32_t done = 0;
    while (done < count) {
        if (!myTail || myTail->myUsed == myTail->myCapacity) {
            WriteBuffer* block = WriteBuffer::Create();
            if (myTail) {
                myTail->myNext = WriteBufferChain::Adopt(block);
            } else {
                myHead = WriteBufferChain::Adopt(block);
                myHeadOffset = 0;
            }
            myTail = block;
        }
        uint32_t room = static_cast<uint32_t>(myTail->myCapacity - myTail->myUsed);
        uint32_t n = std::min(count - done, room);
        if (in)
            memcpy(myTail->myData + myTail->myUsed, in + done, n);
        myTail->myUsed += static_cast<int>(n);
        done += n;
    }
    myAvailable += done;
    myWritten += done;
    return done;
}

uint32_t WriteableMemoryStream::WriteUninitialised(uint32_t count)
{
    return Write(nullptr, count);
}

void WriteableMemoryStream::Reserve(uint32_t count)
{
    if (!myTail) {
        WriteBuffer* block = WriteBuffer::Create();
        myHead = WriteBufferChain::Adopt(block);
        myHeadOffset = 0;
        myTail = block;
    }
    myHeaderBuffer = WriteBufferChain(myTail);
    myHeaderOffset = static_cast<uint32_t>(myTail->myUsed);
    WriteUninitialised(count);
}

void WriteableMemoryStream::OverwriteReserved(const void* source, uint32_t count)
{
    const uint8_t* in = static_cast<const uint8_t*>(source);
    WriteBuffer* block = myHeaderBuffer.Get();
    uint32_t offset = myHeaderOffset;
    uint32_t done = 0;
    while (block && done < count) {
        uint32_t n = std::min(count - done, static_cast<uint32_t>(block->myUsed) - offset);
        memcpy(block->myData + offset, in + done, n);
        done += n;
        block = block->myNext.Get();
        offset = 0;
    }
    QV_ASSERT(done == count);
}

void WriteableMemoryStream::Clear()
{
    myHeaderBuffer.Reset();
    myHead.Reset();
    myTail = nullptr;
    myHeadOffset = 0;
    myAvailable = 0;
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

void WriteableMemoryStream::WriteRaw(const void* bytes, uint32_t count)
{
    if (myHeaderBuffer) {
        QV_ASSERT(count <= kMaxMessageLength && myMessageLength + count <= kMaxMessageLength);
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
        header[2] = myMark ? kMarkFlag : 0;
        OverwriteReserved(header, kHeaderSize);
        myHeaderBuffer.Reset();
    }
    myMessageLength = 0;
    myMessageTotal = 0;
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
    myTail = nullptr;
    myAvailable = 0;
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
}

} // namespace qv::common
