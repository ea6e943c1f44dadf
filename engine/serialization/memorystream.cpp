#include "engine/serialization/memorystream.h"

#include "engine/serialization/reversebytes.h"
#include "kestle/memory/memalloc.h"

#include <cstring>

MemoryStream* MemoryStream::CreateReader(const void* buffer, uint32_t size, bool write) {
    return new MemoryStream(buffer, size, write);
}

MemoryStream* MemoryStream::CreateWriter(uint32_t capacity, uint32_t growthStep, bool write) {
    auto* stream = new MemoryStream(capacity, growthStep, write);
    if (stream && capacity != 0 && stream->m_start == nullptr) {
        delete stream;
        return nullptr;
    }
    return stream;
}

MemoryStream::MemoryStream(const void* buffer, uint32_t size, bool write)
    : m_start(static_cast<uint8_t*>(const_cast<void*>(buffer))), m_cursor(m_start), m_size(buffer ? size : 0),
      m_state(write ? 0 : kReading) {}

MemoryStream::MemoryStream(uint32_t capacity, uint32_t growthStep, bool write)
    : m_growthStep(growthStep), m_state(uint8_t((write ? 0 : kReading) | kOwnsBuffer)) {
    if (capacity != 0) {
        m_start = static_cast<uint8_t*>(System::Memory::AllocateBlock(capacity));
        m_size = m_start ? capacity : 0;
    }
    m_cursor = m_start;
}

MemoryStream::~MemoryStream() { Close(); }

bool MemoryStream::Open(const StreamEntryHeader*, uintptr_t) { return false; }

void MemoryStream::Describe(StreamDescription* out) {
    out->name[0] = 0;
    out->size = 0;
}

bool MemoryStream::IsEmpty() { return uint32_t(m_cursor - m_start) == m_size; }

bool MemoryStream::Grow(uint32_t n) {
    if (m_growthStep == 0 || !(m_state & kOwnsBuffer))
        return false;
    uint64_t amount = m_growthStep;
    if (amount < n)
        amount = (uint64_t(n) + m_growthStep - 1) / m_growthStep * m_growthStep;
    if (uint64_t(m_size) + amount > 0x7FFFFFFFu)
        return false;
    auto* block = static_cast<uint8_t*>(System::Memory::AllocateBlock(size_t(m_size + amount)));
    if (!block)
        return false;
    if (m_start)
        std::memcpy(block, m_start, m_size);
    const size_t offset = size_t(m_cursor - m_start);
    System::Memory::FreeBlock(m_start);
    m_start = block;
    m_cursor = block + offset;
    m_size += uint32_t(amount);
    return true;
}

bool MemoryStream::Fits(uint32_t n) {
    const uint64_t used = uint64_t(m_cursor - m_start);
    if (used + n <= m_size)
        return true;
    if (!IsReading() && Grow(uint32_t(used + n - m_size)))
        return true;
    m_error = true;
    return false;
}

uint32_t MemoryStream::ReadScalar(void* value, uint32_t size) {
    if (!Fits(size)) {
        std::memset(value, 0, size);
        return 0;
    }
    std::memcpy(value, m_cursor, size);
    m_cursor += size;
    if (SwapsBytes())
        ReverseBytes(value, size);
    return 1;
}

uint32_t MemoryStream::WriteScalar(const void* value, uint32_t size) {
    if (!Fits(size))
        return 0;
    std::memcpy(m_cursor, value, size);
    if (SwapsBytes())
        ReverseBytes(m_cursor, size);
    m_cursor += size;
    return 1;
}

StreamValueRecord* MemoryStream::ReadValueRecord(StreamValueRecord** out) {
    auto* record = static_cast<StreamValueRecord*>(System::Memory::AllocateBlock(sizeof(StreamValueRecord)));
    if (record && Read32(&record->value) != 1) {
        System::Memory::FreeBlock(record);
        record = nullptr;
    }
    *out = record;
    return record;
}

uint32_t MemoryStream::Read64(uint64_t* value) { return ReadScalar(value, 8); }
uint32_t MemoryStream::Read32(uint32_t* value) { return ReadScalar(value, 4); }
uint32_t MemoryStream::Read16(uint16_t* value) { return ReadScalar(value, 2); }

uint32_t MemoryStream::Read8(uint8_t* value) {
    if (!Fits(1)) {
        *value = 0;
        return 0;
    }
    *value = *m_cursor++;
    return 1;
}

uint32_t MemoryStream::ReadBytes(void* buffer, uint32_t count) {
    if (count == 0)
        return 0;
    if (!Fits(count)) {
        std::memset(buffer, 0, count);
        return 0;
    }
    std::memcpy(buffer, m_cursor, count);
    m_cursor += count;
    return count;
}

uint32_t MemoryStream::WriteValueRecord(const StreamValueRecord* record) { return Write32(record->value); }
uint32_t MemoryStream::Write64(uint64_t value) { return WriteScalar(&value, 8); }
uint32_t MemoryStream::Write32(uint32_t value) { return WriteScalar(&value, 4); }
uint32_t MemoryStream::Write16(uint16_t value) { return WriteScalar(&value, 2); }
uint32_t MemoryStream::Write8(uint8_t value) { return WriteScalar(&value, 1); }

uint32_t MemoryStream::WriteBytes(const void* buffer, uint32_t count) {
    if (count == 0 || !Fits(count))
        return 0;
    std::memcpy(m_cursor, buffer, count);
    m_cursor += count;
    return count;
}

void MemoryStream::Skip(uint32_t count) {
    if (!Fits(count))
        return;
    m_cursor += count;
}

uint32_t MemoryStream::MoveBack(uint32_t n) {
    const uint32_t used = uint32_t(m_cursor - m_start);
    if (n > used)
        n = used;
    m_cursor -= n;
    return n;
}

StreamPosition* MemoryStream::PushPosition() {
    auto* position = static_cast<StreamPosition*>(System::Memory::AllocateBlock(sizeof(StreamPosition)));
    if (!position)
        return nullptr;
    position->position = uint32_t(m_cursor - m_start);
    const uint32_t before = m_positions.GetSize();
    if (m_positions.PushBack(position) == before) {
        System::Memory::FreeBlock(position);
        return nullptr;
    }
    return position;
}

void MemoryStream::SeekTo(const StreamPosition* record) {
    if (!record || record->position > m_size) {
        m_error = true;
        return;
    }
    m_seekSaved = uint32_t(m_cursor - m_start);
    m_cursor = m_start + record->position;
}

void MemoryStream::PopPosition(StreamPosition* record) {
    if (!record)
        return;
    for (uint32_t i = 0; i < m_positions.GetSize(); ++i)
        if (m_positions[i] == record) {
            m_positions.RemoveAt(i);
            break;
        }
    System::Memory::FreeBlock(record);
}

void MemoryStream::RestorePosition() { m_cursor = m_start + m_seekSaved; }

int32_t MemoryStream::DistanceFrom(const StreamPosition* record) {
    return record ? int32_t(uint32_t(m_cursor - m_start) - record->position) : 0;
}

void MemoryStream::Close() {
    for (uint32_t i = 0; i < m_positions.GetSize(); ++i)
        System::Memory::FreeBlock(m_positions[i]);
    m_positions.ForceSize(0);
    if (m_state & kOwnsBuffer) {
        System::Memory::FreeAndNull(m_start);
        m_cursor = nullptr;
        m_size = 0;
    }
}

void MemoryStream::GetWritten(const uint8_t** data, uint32_t* size) const {
    *data = m_start;
    *size = uint32_t(m_cursor - m_start);
}

bool MemoryStream::SetOffset(uint32_t offset) {
    if (offset > m_size) {
        m_error = true;
        return false;
    }
    m_cursor = m_start + offset;
    return true;
}

uint8_t* MemoryStream::GetBuffer(uint32_t* length) {
    if (*length > m_size)
        Grow(*length - m_size);
    *length = m_size;
    return m_start;
}

void MemoryStream::TakeBuffer(BigArray<uint8_t>* out) {
    out->SetStorage(m_start, uint32_t(m_cursor - m_start), m_size, (m_state & kOwnsBuffer) != 0, false);
    m_state = uint8_t(m_state & ~kOwnsBuffer);
    m_growthStep = 0;
}
