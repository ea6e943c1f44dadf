#include "ostrel/core/message.h"

#include "ostrel/transport/endpoint.h"

#include <cstring>

namespace Ostrel {

namespace {

void StoreLittle32(uint8_t* where, uint32_t value) {
    where[0] = static_cast<uint8_t>(value);
    where[1] = static_cast<uint8_t>(value >> 8);
    where[2] = static_cast<uint8_t>(value >> 16);
    where[3] = static_cast<uint8_t>(value >> 24);
}

uint32_t LoadLittle32(const uint8_t* where) {
    return static_cast<uint32_t>(where[0]) | static_cast<uint32_t>(where[1]) << 8 |
           static_cast<uint32_t>(where[2]) << 16 | static_cast<uint32_t>(where[3]) << 24;
}

} // namespace

Message::Message() : m_result(Result::kSuccess) {
    const uint8_t header[kHeaderSize] = {};
    Write(header, kHeaderSize);
    SetPosition(kHeaderSize);
}

Message::Message(Buffer* buffer) : ByteStream(buffer), m_result(Result::kSuccess) { SetPosition(kHeaderSize); }

Message::~Message() { SetEndPoint(nullptr); }

void Message::RefreshHeader() {
    Buffer* buffer = ByteStream::GetBuffer();
    const uint32_t size = buffer->GetContentSize();
    if (size >= kHeaderSize)
        StoreLittle32(buffer->GetData(), size - kHeaderSize);
}

Buffer* Message::GetBuffer() {
    RefreshHeader();
    return ByteStream::GetBuffer();
}

uint32_t Message::GetPayloadSize() const {
    const uint32_t size = GetContentSize();
    return size >= kHeaderSize ? size - kHeaderSize : 0;
}

uint32_t Message::GetHeaderValue() const {
    if (GetContentSize() < kHeaderSize)
        return 0;
    return LoadLittle32(ByteStream::GetBuffer()->GetData());
}

bool Message::IsComplete() const {
    return GetContentSize() >= kHeaderSize && static_cast<uint64_t>(GetContentSize()) == GetHeaderValue() + 4ull;
}

void Message::AppendPayload(const Message& other) {
    const uint32_t size = other.GetPayloadSize();
    if (size != 0)
        Write(other.ByteStream::GetBuffer()->GetData() + kHeaderSize, size);
}

void Message::AppendTo(ByteStream& stream) {
    Buffer* buffer = GetBuffer();
    const uint32_t size = buffer->GetContentSize();
    if (size != 0)
        stream.Write(buffer->GetData(), size);
}

bool Message::ExtractNext(ByteStream& stream, Message& message) {
    if (!stream.CheckRead(kHeaderSize))
        return false;
    const uint32_t length = LoadLittle32(stream.GetCurrent());
    if (!stream.CheckRead(kHeaderSize + static_cast<uint64_t>(length)))
        return false;
    message.Reset();
    stream.SetPosition(stream.GetPosition() + kHeaderSize);
    if (length != 0)
        message.Write(stream.GetCurrent(), length);
    stream.SetPosition(stream.GetPosition() + length);
    message.RefreshHeader();
    return true;
}

void Message::Reset() {
    ByteStream::Reset();
    const uint8_t header[kHeaderSize] = {};
    Write(header, kHeaderSize);
    SetPosition(kHeaderSize);
}

void Message::SetEndPoint(EndPoint* endpoint) {
    if (endpoint)
        endpoint->Acquire();
    if (m_endpoint)
        m_endpoint->Release();
    m_endpoint = endpoint;
}

} // namespace Ostrel
