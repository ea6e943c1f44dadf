#include "engine/serialization/keyedmemorystream.h"

#include "engine/archive/dataloader.h"
#include "engine/serialization/reversebytes.h"
#include "engine/serialization/serializerbackend.h"
#include "kestle/memory/memalloc.h"

#include <cstdio>
#include <cstring>

namespace {

void CopyText(char* destination, const char* source, size_t keep) {
    size_t n = 0;
    if (source)
        while (n < keep && source[n])
            ++n;
    std::memcpy(destination, source ? source : "", n);
    destination[n] = 0;
}

} // namespace

KeyedMemoryStream* KeyedMemoryStream::Create(uint32_t key, bool write, uint8_t callerByte) {
    return new KeyedMemoryStream(key, write, callerByte);
}

KeyedMemoryStream::KeyedMemoryStream(uint32_t key, bool write, uint8_t callerByte) : m_callerByte(callerByte) {
    Reset();
    OpenKey(key, write);
}

KeyedMemoryStream::~KeyedMemoryStream() {
    Close();
    System::Memory::FreeAndNull(m_writeBuffer);
}

void KeyedMemoryStream::Reset() {
    m_closed = 0;
    m_state = -1;
    m_extra[0] = m_extra[1] = 0;
    m_start = m_cursor = nullptr;
    m_skipAhead = 0;
    m_size = 0;
    m_key = 0;
    m_ownsData = 0;
    m_error = false;
}

bool KeyedMemoryStream::OpenKey(uint32_t key, bool write) {
    m_reading = write ? 0 : 1;
    m_key = key;
    m_version[0] = m_version[1] = 0;
    if (key == 0) {
        if (write) {
            // An empty growing buffer, reusing the block of an earlier open.
            m_start = m_cursor = m_writeBuffer;
            m_size = int32_t(m_writeCapacity);
        }
        return false;
    }
    DataLoader* loader = DataLoader::Get();
    uint8_t* buffer = nullptr;
    uint32_t size = 0;
    if (!loader || !loader->Load(key, &buffer, &size))
        return false;
    bool owns = loader->CallerOwnsLoaded();
    m_version[1] = size;
    if (DataLoader::IsCompressedBlock(buffer, size)) {
        uint8_t* inflated = nullptr;
        uint32_t inflatedSize = 0;
        const uint32_t consumed = loader->InflateCompressedBlock(buffer, size, &inflated, &inflatedSize);
        if (owns)
            System::Memory::FreeBlock(buffer);
        if (consumed == 0 || !inflated) {
            std::fprintf(stderr, "KeyedMemoryStream: data of key %08x is a compressed block that could not be inflated\n", key);
            m_error = true;
            return false;
        }
        buffer = inflated;
        size = inflatedSize;
        owns = true;
    }
    m_ownsData = owns ? 1 : 0;
    m_version[0] = size;
    m_start = m_cursor = buffer;
    m_size = int32_t(size);
    m_reading = 1;
    if (size == 1) {
        // A one-byte load is a failed load.
        Close();
        return false;
    }
    return true;
}

bool KeyedMemoryStream::Open(const StreamEntryHeader* header, uintptr_t key) {
    if (header && header->alreadyOpen)
        return true;
    const bool write = m_reading == 0;
    Close();
    if (write && header) {
        m_sizeWords[0] = header->entryInfo[1];
        m_sizeWords[1] = header->buildStamp;
        m_sizeWords[2] = header->reserved;
        CopyText(m_name, header->folder, sizeof(m_name) - 1);
        CopyText(m_path, header->name, sizeof(m_path) - 1);
        m_descriptionWord = header->classID;
    }
    return OpenKey(uint32_t(key), write);
}

void KeyedMemoryStream::Describe(StreamDescription* out) {
    if (DataLoader* loader = DataLoader::Get())
        loader->WriteOut(*out);
}

bool KeyedMemoryStream::IsEmpty() { return m_reading && m_cursor - m_start == m_size; }

void KeyedMemoryStream::SetUsed(uint64_t used) {
    const uint64_t limit = uint64_t(uint32_t(m_size));
    m_skipAhead = used > limit ? used - limit : 0;
    m_cursor = m_start + (used > limit ? limit : used);
}

bool KeyedMemoryStream::Fits(uint32_t n) {
    const uint64_t used = Used();
    if (m_reading) {
        if (used + n <= uint64_t(uint32_t(m_size)))
            return true;
        m_error = true;
        return false;
    }
    if (used + n <= m_writeCapacity && m_start == m_writeBuffer)
        return true;
    uint64_t capacity = uint64_t(m_writeCapacity) + (n > m_writeCapacity / 2 ? n : m_writeCapacity / 2);
    if (capacity < kMinGrowth)
        capacity = kMinGrowth;
    while (capacity < used + n)
        capacity += kMinGrowth;
    if (capacity > 0x7FFFFFFFu) {
        m_error = true;
        return false;
    }
    auto* block = static_cast<uint8_t*>(System::Memory::AllocateBlock(size_t(capacity)));
    if (!block) {
        m_error = true;
        return false;
    }
    // Only the bytes inside the old buffer are copied; a gap skipped past its
    // end reads as zeros.
    const uint64_t kept = uint64_t(m_cursor - m_start);
    if (kept)
        std::memcpy(block, m_start, size_t(kept));
    if (used > kept)
        std::memset(block + kept, 0, size_t(used - kept));
    System::Memory::FreeBlock(m_writeBuffer);
    m_writeBuffer = block;
    m_writeCapacity = uint32_t(capacity);
    m_start = block;
    m_cursor = block + used;
    m_skipAhead = 0;
    m_size = int32_t(capacity);
    return true;
}

uint32_t KeyedMemoryStream::ReadScalar(void* value, uint32_t size) {
    if (!m_reading || !Fits(size)) {
        m_error = true;
        std::memset(value, 0, size);
        return 0;
    }
    std::memcpy(value, m_cursor, size);
    m_cursor += size;
    if (SwapsBytes())
        ReverseBytes(value, size);
    return 1;
}

uint32_t KeyedMemoryStream::WriteScalar(const void* value, uint32_t size) {
    if (m_reading || !Fits(size)) {
        m_error = true;
        return 0;
    }
    std::memcpy(m_cursor, value, size);
    if (SwapsBytes())
        ReverseBytes(m_cursor, size);
    m_cursor += size;
    return 1;
}

StreamValueRecord* KeyedMemoryStream::ReadValueRecord(StreamValueRecord** out) {
    auto* record = static_cast<StreamValueRecord*>(System::Memory::AllocateBlock(sizeof(StreamValueRecord)));
    if (record && Read32(&record->value) != 1) {
        System::Memory::FreeBlock(record);
        record = nullptr;
    }
    *out = record;
    return record;
}

uint32_t KeyedMemoryStream::Read64(uint64_t* value) { return ReadScalar(value, 8); }
uint32_t KeyedMemoryStream::Read32(uint32_t* value) { return ReadScalar(value, 4); }
uint32_t KeyedMemoryStream::Read16(uint16_t* value) { return ReadScalar(value, 2); }
uint32_t KeyedMemoryStream::Read8(uint8_t* value) { return ReadScalar(value, 1); }

uint32_t KeyedMemoryStream::ReadBytes(void* buffer, uint32_t count) {
    if (count == 0)
        return 0;
    if (!m_reading || !Fits(count)) {
        m_error = true;
        std::memset(buffer, 0, count);
        return 0;
    }
    std::memcpy(buffer, m_cursor, count);
    m_cursor += count;
    return count;
}

uint32_t KeyedMemoryStream::WriteValueRecord(const StreamValueRecord* record) { return Write32(record->value); }
uint32_t KeyedMemoryStream::Write64(uint64_t value) { return WriteScalar(&value, 8); }
uint32_t KeyedMemoryStream::Write32(uint32_t value) { return WriteScalar(&value, 4); }
uint32_t KeyedMemoryStream::Write16(uint16_t value) { return WriteScalar(&value, 2); }
uint32_t KeyedMemoryStream::Write8(uint8_t value) { return WriteScalar(&value, 1); }

uint32_t KeyedMemoryStream::WriteBytes(const void* buffer, uint32_t count) {
    if (count == 0)
        return 0;
    if (m_reading || !Fits(count)) {
        m_error = true;
        return 0;
    }
    std::memcpy(m_cursor, buffer, count);
    m_cursor += count;
    return count;
}

void KeyedMemoryStream::Skip(uint32_t count) {
    if (!m_reading && SkipsWithoutGrowth()) {
        const uint64_t used = Used() + count;
        if (used > 0x7FFFFFFFu) {
            m_error = true;
            return;
        }
        SetUsed(used);
        return;
    }
    if (Fits(count))
        m_cursor += count;
}

StreamPosition* KeyedMemoryStream::PushPosition() {
    auto* position = static_cast<StreamPosition*>(System::Memory::AllocateBlock(sizeof(StreamPosition)));
    if (position)
        position->position = uint32_t(Used());
    return position;
}

void KeyedMemoryStream::SeekTo(const StreamPosition* record) {
    const uint32_t limit = uint32_t(m_size);
    if (!record || record->position > limit) {
        m_error = true;
        return;
    }
    m_seekSaved = int32_t(Used());
    SetUsed(record->position);
}

void KeyedMemoryStream::PopPosition(StreamPosition* record) { System::Memory::FreeBlock(record); }

void KeyedMemoryStream::RestorePosition() { SetUsed(uint32_t(m_seekSaved)); }

int32_t KeyedMemoryStream::DistanceFrom(const StreamPosition* record) {
    return record ? int32_t(uint32_t(Used()) - record->position) : 0;
}

void KeyedMemoryStream::Close() {
    if (m_closed)
        return;
    if (m_reading && m_key != 0 && m_ownsData && m_start)
        System::Memory::FreeBlock(m_start);
    Reset();
}
