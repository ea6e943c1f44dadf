#include "ostrel/core/buffer.h"

#include "ostrel/core/log.h"
#include "ostrel/core/memorymanager.h"
#include "ostrel/core/stringconversion.h"
#include "ostrel/core/systemerror.h"

#include <cstring>

namespace Ostrel {

namespace {

uint8_t* AllocateBytes(uint64_t size, int line) {
    if (size == 0)
        return nullptr;
    return static_cast<uint8_t*>(MemoryManager::AllocateArrayTagged(static_cast<size_t>(size), "Buffer", line));
}

void FreeBytes(uint8_t* bytes) {
    if (bytes != nullptr)
        MemoryManager::FreeArray(bytes);
}

} // namespace

Buffer::Buffer(uint32_t capacity) : m_data(AllocateBytes(capacity, __LINE__)), m_capacity(m_data ? capacity : 0) {}

Buffer::Buffer(const char* hexText) {
    const size_t length = hexText != nullptr ? std::strlen(hexText) : 0;
    const uint32_t count = static_cast<uint32_t>(length / 2);
    m_data = AllocateBytes(count, __LINE__);
    if (m_data == nullptr)
        return;
    HexToBytesCount(hexText, m_data, count);
    m_capacity = count;
    m_contentSize = count;
}

Buffer::Buffer(const Buffer& other) : RefCountedObject(other) {
    m_data = AllocateBytes(other.m_capacity, __LINE__);
    if (m_data == nullptr)
        return;
    m_capacity = other.m_capacity;
    m_contentSize = other.m_contentSize <= m_capacity ? other.m_contentSize : m_capacity;
    if (m_contentSize != 0)
        std::memcpy(m_data, other.m_data, m_contentSize);
}

Buffer& Buffer::operator=(const Buffer& other) {
    if (this != &other)
        Assign(other);
    return *this;
}

Buffer::~Buffer() { FreeBytes(m_data); }

uint32_t Buffer::GetContentSize() {
    if (m_contentSize > m_capacity) {
        if (TraceLog::GetInstance()->HasAnyFlag(TraceLog::TRACE_ALWAYS))
            TraceLog::GetInstance()->Print("Buffer Content Size Error: CS=%u BS=%u", m_contentSize, m_capacity);
        m_contentSize = m_capacity;
    }
    return m_contentSize;
}

void Buffer::Resize(uint32_t capacity) {
    if (capacity == m_capacity)
        return;
    uint8_t* grown = AllocateBytes(capacity, __LINE__);
    if (grown == nullptr && capacity != 0)
        return; // out of memory: the old content stays
    const uint32_t keep = (m_contentSize < capacity ? m_contentSize : capacity);
    if (keep != 0)
        std::memcpy(grown, m_data, keep);
    FreeBytes(m_data);
    m_data = grown;
    m_capacity = capacity;
    if (m_contentSize > capacity)
        m_contentSize = capacity;
}

void Buffer::GrowFor(uint64_t size) {
    if (size <= m_capacity)
        return;
    uint64_t capacity = m_capacity == 0 ? size : m_capacity;
    while (capacity < size)
        capacity *= 2;
    if (capacity > 0xFFFFFFFFu)
        capacity = size;
    Resize(static_cast<uint32_t>(capacity));
}

bool Buffer::Write(const void* data, uint32_t count, uint32_t position) {
    const uint64_t at = position == kAppend ? m_contentSize : position;
    const uint64_t end = at + count;
    if (end > 0xFFFFFFFFu)
        return false;
    GrowFor(end);
    if (end > m_capacity)
        return false; // the allocation failed
    if (count != 0)
        std::memcpy(m_data + at, data, count);
    if (end > m_contentSize)
        m_contentSize = static_cast<uint32_t>(end);
    return true;
}

bool Buffer::CopyOut(void* target, uint32_t count, uint32_t offset) const {
    if (static_cast<uint64_t>(offset) + count > m_contentSize || static_cast<uint64_t>(offset) + count > m_capacity) {
        SystemError::SignalError(__FILE__, __LINE__, SystemError::kExtractionOverflow, 0);
        return false;
    }
    if (count != 0)
        std::memcpy(target, m_data + offset, count);
    return true;
}

uint8_t* Buffer::At(uint32_t index) {
    if (index >= m_capacity) {
        const uint64_t scaled = static_cast<uint64_t>(index) * 15 / 10;
        const uint64_t wanted = scaled > static_cast<uint64_t>(index) + 1 ? scaled : static_cast<uint64_t>(index) + 1;
        Resize(static_cast<uint32_t>(wanted > 0xFFFFFFFFu ? 0xFFFFFFFFu : wanted));
        if (index >= m_capacity)
            return nullptr;
    }
    if (index >= m_contentSize)
        m_contentSize = index + 1;
    return m_data + index;
}

void Buffer::Assign(const Buffer& other) {
    if (this == &other)
        return;
    const uint32_t size = other.m_contentSize <= other.m_capacity ? other.m_contentSize : other.m_capacity;
    m_contentSize = 0;
    Write(other.m_data, size, 0);
}

void Buffer::Append(const Buffer& other) {
    const uint32_t size = other.m_contentSize <= other.m_capacity ? other.m_contentSize : other.m_capacity;
    if (this == &other) {
        Buffer copy(other);
        Write(copy.m_data, size);
        return;
    }
    Write(other.m_data, size);
}

uint8_t Buffer::LastByte() const {
    if (m_contentSize == 0 || m_contentSize > m_capacity)
        return 0;
    return m_data[m_contentSize - 1];
}

bool Buffer::operator==(const Buffer& other) const {
    return m_contentSize == other.m_contentSize &&
           (m_contentSize == 0 || std::memcmp(m_data, other.m_data, m_contentSize) == 0);
}

String Buffer::ToHexText() const {
    const uint32_t size = m_contentSize <= m_capacity ? m_contentSize : m_capacity;
    String text;
    text.Reserve(size * 2 + 1);
    char* out = const_cast<char*>(text.CStr());
    if (out == nullptr)
        return text;
    static const char kDigits[] = "0123456789ABCDEF";
    for (uint32_t i = 0; i < size; ++i) {
        out[2 * i] = kDigits[m_data[i] >> 4];
        out[2 * i + 1] = kDigits[m_data[i] & 0xF];
    }
    out[2 * size] = '\0';
    return text;
}

void Buffer::Trace(uint32_t flags) const {
    TraceLog* log = TraceLog::GetInstance();
    if (!log->HasAnyFlag(flags))
        return;
    const uint32_t size = m_contentSize <= m_capacity ? m_contentSize : m_capacity;
    for (uint32_t i = 0; i < size; ++i)
        log->Print("[%d] = %x (%c)", static_cast<int>(i), m_data[i], static_cast<char>(m_data[i]));
}

uint8_t Buffer::ComputeChecksum(uint32_t length, uint8_t seed) const {
    const uint32_t available = m_contentSize <= m_capacity ? m_contentSize : m_capacity;
    if (length > available)
        length = available;
    return ComputeChecksum(m_data, length, seed);
}

uint8_t Buffer::ComputeChecksum(const uint8_t* data, uint32_t length, uint8_t seed) {
    uint32_t words = 0;
    const uint32_t whole = length / 4;
    for (uint32_t i = 0; i < whole; ++i) {
        const uint8_t* p = data + 4 * i;
        words += static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                 (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
    }
    uint32_t tail = seed;
    for (uint32_t i = whole * 4; i < length; ++i)
        tail += data[i];
    return static_cast<uint8_t>(tail + (words & 0xFF) + ((words >> 8) & 0xFF) + ((words >> 16) & 0xFF) + (words >> 24));
}

void Buffer::AppendChecksum(uint8_t seed) {
    const uint8_t sum = ComputeChecksum(GetContentSize(), seed);
    Write(&sum, 1);
}

bool Buffer::CheckChecksum(uint8_t seed) {
    const uint32_t size = GetContentSize();
    if (size == 0)
        return false;
    return m_data[size - 1] == ComputeChecksum(size - 1, seed);
}

void Buffer::RemoveChecksum() {
    if (m_contentSize != 0)
        --m_contentSize;
}

qBuffer::qBuffer(uint32_t capacity, uint32_t frontRoom) {
    if (capacity == 0)
        capacity = kDefaultCapacity;
    if (frontRoom > capacity)
        frontRoom = capacity;
    m_first = AllocateBytes(capacity, __LINE__);
    m_last = m_first != nullptr ? m_first + capacity : nullptr;
    m_frontRoom = m_first != nullptr ? frontRoom : 0;
    m_begin = m_end = m_first + m_frontRoom;
}

qBuffer::qBuffer(const qBuffer& other) : RefCountedObject(other) {
    const uint32_t capacity = other.Capacity();
    m_first = AllocateBytes(capacity, __LINE__);
    m_last = m_first != nullptr ? m_first + capacity : nullptr;
    m_begin = m_end = m_first;
    Append(other.m_begin, other.Size());
}

qBuffer& qBuffer::operator=(const qBuffer& other) {
    if (this != &other)
        Assign(other);
    return *this;
}

qBuffer::~qBuffer() { FreeBytes(m_first); }

void qBuffer::Clear() { m_begin = m_end = m_first + m_frontRoom; }

void qBuffer::Grow(uint64_t needed, const void* first, uint32_t firstCount) {
    uint64_t half = Capacity() / 2;
    if (half == 0)
        half = 1;
    const uint64_t capacity = half * (needed / half + 1);
    if (capacity > 0xFFFFFFFFu)
        return;
    uint8_t* grown = AllocateBytes(capacity, __LINE__);
    if (grown == nullptr)
        return;
    uint32_t front = m_frontRoom;
    if (front + static_cast<uint64_t>(firstCount) + Size() > capacity)
        front = 0;
    uint8_t* end = grown + front;
    if (firstCount != 0) {
        std::memcpy(end, first, firstCount);
        end += firstCount;
    }
    if (Size() != 0) {
        std::memcpy(end, m_begin, Size());
        end += Size();
    }
    FreeBytes(m_first);
    m_first = grown;
    m_begin = grown + front;
    m_end = end;
    m_last = grown + capacity;
}

void qBuffer::Append(const void* data, uint32_t count) {
    if (count == 0)
        return;
    while (BackRoom() < count) {
        const uint32_t before = Capacity();
        Grow(static_cast<uint64_t>(m_end - m_first) + count, nullptr, 0);
        if (Capacity() == before)
            return; // could not grow
    }
    std::memcpy(m_end, data, count);
    m_end += count;
}

void qBuffer::Prepend(const void* data, uint32_t count) {
    if (count == 0)
        return;
    if (count > FrontRoom()) {
        Grow(static_cast<uint64_t>(m_end - m_first) + count, data, count);
        return;
    }
    m_begin -= count;
    std::memcpy(m_begin, data, count);
}

void qBuffer::Erase(uint32_t position) {
    const uint32_t size = Size();
    if (position >= size)
        return;
    if (position == 0)
        ++m_begin;
    else if (position == size - 1)
        --m_end;
    else {
        std::memmove(m_begin + position, m_begin + position + 1, size - position - 1);
        --m_end;
    }
}

void qBuffer::Assign(const qBuffer& other) {
    if (this == &other)
        return;
    Clear();
    Append(other.m_begin, other.Size());
}

bool qBuffer::operator==(const qBuffer& other) const {
    return Size() == other.Size() && (Size() == 0 || std::memcmp(m_begin, other.m_begin, Size()) == 0);
}

void qBuffer::Trace(uint32_t flags, bool withContents) const {
    TraceLog* log = TraceLog::GetInstance();
    if (!log->HasAnyFlag(flags))
        return;
    log->Print("First: %p, Begin: %p, End: %p, Last: %p", static_cast<void*>(m_first), static_cast<void*>(m_begin),
               static_cast<void*>(m_end), static_cast<void*>(m_last));
    log->Print("Size: %u, Capacity: %u, FrontRoom: %u, BackRoom: %u", Size(), Capacity(), FrontRoom(), BackRoom());
    if (!withContents)
        return;
    log->Print("CONTENTS:");
    char line[32 * 4 + 1];
    size_t used = 0;
    for (uint32_t i = 0; i < Size(); ++i) {
        used += static_cast<size_t>(std::snprintf(line + used, sizeof(line) - used, "%02X, ", m_begin[i]));
        if ((i + 1) % 32 == 0) {
            log->Print("%s", line);
            used = 0;
        }
    }
    if (used != 0)
        log->Print("%s", line);
}

} // namespace Ostrel
