#include "ostrel/core/bytestream.h"

#include "ostrel/core/log.h"

#include <cstdio>
#include <cstring>

namespace Ostrel {

ByteStream::ByteStream() : m_buffer(new Buffer(kDefaultCapacity)) {}

ByteStream::ByteStream(Buffer* buffer) : m_buffer(buffer) { m_buffer->AcquireRef(); }

ByteStream::~ByteStream() { m_buffer->ReleaseRef(); }

uint32_t ByteStream::GetRemaining() const {
    const uint32_t size = m_buffer->GetContentSize();
    return m_position < size ? size - m_position : 0;
}

bool ByteStream::Write(const void* data, uint32_t size, uint32_t count) {
    const uint64_t total = static_cast<uint64_t>(size) * count;
    if (total > 0xFFFFFFFFu)
        return false;
    return m_buffer->Write(data, static_cast<uint32_t>(total));
}

bool ByteStream::CheckRead(uint64_t n) {
    if (n <= GetRemaining())
        return true;
    Log::Print(Log::kError, "ByteStream limit is exceeded by request of %llu bytes. Length:%u Position: %u",
               static_cast<unsigned long long>(n), m_buffer->GetContentSize(), m_position);
    m_error = true;
    return false;
}

bool ByteStream::Read(void* data, uint32_t size, uint32_t count) {
    const uint64_t total = static_cast<uint64_t>(size) * count;
    if (CheckRead(total)) {
        if (total != 0)
            std::memcpy(data, GetCurrent(), total);
        m_position += static_cast<uint32_t>(total);
        return true;
    }
    const uint32_t rest = GetRemaining();
    if (rest != 0)
        std::memcpy(data, GetCurrent(), rest);
    m_position = m_buffer->GetContentSize();
    return false;
}

bool ByteStream::GetSlow(void* data, uint32_t n) {
    if (!CheckRead(n))
        return false;
    if (n != 0)
        std::memcpy(data, GetCurrent(), n);
    m_position += n;
    return true;
}

bool ByteStream::SetPosition(uint32_t position) {
    if (position > m_buffer->GetContentSize())
        return false;
    m_position = position;
    return true;
}

bool ByteStream::SetContentSize(uint32_t size) {
    if (size > m_buffer->GetBufferSize())
        return false;
    m_buffer->SetContentSize(size);
    if (m_position > size)
        m_position = size;
    return true;
}

void ByteStream::Append(const Buffer& buffer) { m_buffer->Append(buffer); }

void ByteStream::ReadRest(Buffer& target) {
    const uint32_t rest = GetRemaining();
    if (rest != 0)
        target.Write(GetCurrent(), rest);
    m_position = m_buffer->GetContentSize();
}

void ByteStream::ReadRest(ByteStream& target) {
    if (&target == this) {
        m_position = m_buffer->GetContentSize();
        return;
    }
    ReadRest(*target.m_buffer);
}

void ByteStream::Reset() {
    m_buffer->Clear();
    m_error = false;
    m_position = 0;
}

void ByteStream::Trace(uint32_t flags) const {
    TraceLog* log = TraceLog::GetInstance();
    if (!log->HasAnyFlag(flags))
        return;
    const uint32_t size = m_buffer->GetContentSize();
    if (size == 0) {
        log->Print("Empty stream");
        return;
    }
    log->Print("Stream of %u Bytes (Position %u): ", size, m_position);
    char line[8 * 4 + 1];
    size_t used = 0;
    for (uint32_t i = 0; i < size; ++i) {
        used += static_cast<size_t>(std::snprintf(line + used, sizeof(line) - used, "%02X\t", m_buffer->GetData()[i]));
        if ((i + 1) % 8 == 0) {
            log->Print("%s", line);
            used = 0;
        }
    }
    if (used != 0)
        log->Print("%s", line);
}

} // namespace Ostrel
