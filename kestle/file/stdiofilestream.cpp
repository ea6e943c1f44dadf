#include "kestle/file/stdiofilestream.h"

#include "kestle/memory/memalloc.h"

#include <cstring>

namespace {

constexpr int64_t kMaxPosition = 0x7FFFFFFF; // positions are 32-bit signed
constexpr size_t kMaxPath = 1024;

void Reverse(void* value, uint32_t size) {
    uint8_t* b = static_cast<uint8_t*>(value);
    for (uint32_t i = 0; i < size / 2; ++i) {
        const uint8_t t = b[i];
        b[i] = b[size - 1 - i];
        b[size - 1 - i] = t;
    }
}

} // namespace

StdioFileStream* StdioFileStream::Create(const char* path, bool write, bool temporary) {
    return new StdioFileStream(path, write, temporary);
}

StdioFileStream::StdioFileStream(const char* path, bool write, bool temporary) : m_reading(!write) {
    char native[kMaxPath];
    const size_t length = path ? std::strlen(path) : kMaxPath;
    if (length >= kMaxPath)
        return; // no file: every operation then does nothing
    for (size_t i = 0; i <= length; ++i)
        native[i] = path[i] == '\\' ? '/' : path[i];
    m_file = std::fopen(native, write ? "wb+" : "rb");
    // The file lives on unnamed until it is closed.
    if (m_file && write && temporary)
        std::remove(native);
}

StdioFileStream::~StdioFileStream() {
    Close();
    // Records still on the stack were handed out by this stream; they go with it.
    for (StreamPosition* record : m_positions)
        System::Memory::FreeBlock(record);
    m_positions.ResetSize();
}

bool StdioFileStream::Open(const StreamEntryHeader*, uintptr_t) { return true; }

void StdioFileStream::Describe(StreamDescription* out) {
    out->name[0] = 0;
    out->size = 0;
}

bool StdioFileStream::IsEmpty() {
    if (!m_file)
        return true;
    const int64_t position = ftello(m_file);
    if (position < 0 || fseeko(m_file, 0, SEEK_END) != 0)
        return true;
    const int64_t size = ftello(m_file);
    fseeko(m_file, position, SEEK_SET);
    return size <= 0;
}

uint32_t StdioFileStream::ReadSwapped(void* value, uint32_t size) {
    if (!m_file)
        return 0;
    const uint32_t n = uint32_t(std::fread(value, size, 1, m_file));
    if (n && SwapsBytes())
        Reverse(value, size);
    return n;
}

uint32_t StdioFileStream::WriteSwapped(const void* value, uint32_t size) {
    if (!m_file)
        return 0;
    uint8_t bytes[8];
    std::memcpy(bytes, value, size);
    if (SwapsBytes())
        Reverse(bytes, size);
    return uint32_t(std::fwrite(bytes, size, 1, m_file));
}

StreamValueRecord* StdioFileStream::ReadValueRecord(StreamValueRecord** out) {
    auto* record = static_cast<StreamValueRecord*>(System::Memory::AllocateBlock(sizeof(StreamValueRecord)));
    if (record) {
        record->value = 0;
        Read32(&record->value);
    }
    *out = record;
    return record;
}

uint32_t StdioFileStream::Read64(uint64_t* value) { return ReadSwapped(value, 8); }
uint32_t StdioFileStream::Read32(uint32_t* value) { return ReadSwapped(value, 4); }
uint32_t StdioFileStream::Read16(uint16_t* value) { return ReadSwapped(value, 2); }

uint32_t StdioFileStream::Read8(uint8_t* value) {
    return m_file ? uint32_t(std::fread(value, 1, 1, m_file)) : 0;
}

uint32_t StdioFileStream::ReadBytes(void* buffer, uint32_t count) {
    return m_file ? uint32_t(std::fread(buffer, 1, count, m_file)) : 0;
}

uint32_t StdioFileStream::WriteValueRecord(const StreamValueRecord* record) { return Write32(record->value); }
uint32_t StdioFileStream::Write64(uint64_t value) { return WriteSwapped(&value, 8); }
uint32_t StdioFileStream::Write32(uint32_t value) { return WriteSwapped(&value, 4); }
uint32_t StdioFileStream::Write16(uint16_t value) { return WriteSwapped(&value, 2); }

uint32_t StdioFileStream::Write8(uint8_t value) {
    return m_file ? uint32_t(std::fwrite(&value, 1, 1, m_file)) : 0;
}

uint32_t StdioFileStream::WriteBytes(const void* buffer, uint32_t count) {
    return m_file ? uint32_t(std::fwrite(buffer, 1, count, m_file)) : 0;
}

void StdioFileStream::Skip(uint32_t count) {
    if (!m_file)
        return;
    if (m_reading) {
        fseeko(m_file, count, SEEK_CUR);
        return;
    }
    const uint8_t zero = 0;
    for (uint32_t i = 0; i < count; ++i)
        std::fwrite(&zero, 1, 1, m_file);
}

int64_t StdioFileStream::Tell() const {
    if (!m_file)
        return 0;
    const int64_t position = ftello(m_file);
    return position > kMaxPosition ? -1 : position;
}

bool StdioFileStream::SeekAbsolute(uint32_t position) {
    return m_file && position <= kMaxPosition && fseeko(m_file, position, SEEK_SET) == 0;
}

StreamPosition* StdioFileStream::PushPosition() {
    const int64_t position = Tell();
    if (!m_file || position < 0)
        return nullptr;
    auto* record = static_cast<StreamPosition*>(System::Memory::AllocateBlock(sizeof(StreamPosition)));
    if (!record)
        return nullptr;
    record->position = uint32_t(position);
    const uint32_t size = m_positions.GetSize();
    if (m_positions.PushBack(record) == size) {
        System::Memory::FreeBlock(record);
        return nullptr;
    }
    return record;
}

void StdioFileStream::SeekTo(const StreamPosition* record) {
    if (!m_file || !record)
        return;
    const int64_t position = Tell();
    m_saved = position < 0 ? 0 : uint32_t(position);
    SeekAbsolute(record->position);
}

void StdioFileStream::PopPosition(StreamPosition* record) {
    if (m_positions.RemoveValue(record))
        System::Memory::FreeBlock(record);
}

void StdioFileStream::RestorePosition() { SeekAbsolute(m_saved); }

int32_t StdioFileStream::DistanceFrom(const StreamPosition* record) {
    const int64_t position = Tell();
    if (!m_file || !record || position < 0)
        return 0;
    return int32_t(position - int64_t(record->position));
}

void StdioFileStream::Flush() {
    if (m_file)
        std::fflush(m_file);
}

void StdioFileStream::Close() {
    if (m_file)
        std::fclose(m_file);
    m_file = nullptr;
}
