#include "kestle/file/binaryreadstream.h"

#include "kestle/file/serializationstream.h"
#include "kestle/memory/memalloc.h"

#include <cstring>

BinaryReadStream::~BinaryReadStream() { FreeBlock(m_buffer); }

void BinaryReadStream::FreeBlock(void* block) { System::Memory::FreeBlock(block); }

bool BinaryReadStream::Attach(SerializationStream* source, uint32_t sourceBytes) {
    if (!m_buffer) {
        m_buffer = static_cast<uint8_t*>(System::Memory::AllocateBlock(kWindowBytes));
        if (!m_buffer)
            return false;
    }
    std::memset(m_buffer, 0, kWindowBytes);
    m_cursor = m_end = m_buffer;
    m_source = source;
    m_bytesLeft = source ? sourceBytes : 0;
    m_failed = false;
    return true;
}

void BinaryReadStream::Bind(BinaryLoadContext* context) {
    m_context = context;
    m_contextWord = context ? context->firstWord : 0;
}

const uint8_t* BinaryReadStream::Refill() {
    if (!m_buffer)
        return m_end;
    const uint32_t moved = uint32_t(m_end - m_cursor);
    std::memmove(m_buffer, m_cursor, moved);
    uint32_t n = m_bytesLeft < kRefillBytes ? m_bytesLeft : kRefillBytes;
    if (n > kWindowBytes - moved)
        n = kWindowBytes - moved;
    uint32_t got = n ? m_source->ReadBytes(m_buffer + moved, n) : 0;
    if (got > n)
        got = n;
    if (got < n) {
        // The source holds less than it promised: nothing more can be trusted.
        m_failed = true;
        m_bytesLeft = 0;
    } else {
        m_bytesLeft -= n;
    }
    m_cursor = m_buffer;
    m_end = m_buffer + moved + got;
    std::memset(m_end, 0, kWindowBytes - (moved + got));
    return m_end;
}

bool BinaryReadStream::Read(void* destination, uint32_t a, uint32_t b, uint32_t c) {
    uint64_t total = uint64_t(a) * b * c;
    uint8_t* out = static_cast<uint8_t*>(destination);
    while (total > 0) {
        uint64_t take = uint64_t(m_end - m_cursor);
        if (take == 0) {
            Refill();
            take = uint64_t(m_end - m_cursor);
            if (take == 0) {
                m_failed = true;
                std::memset(out, 0, size_t(total));
                return false;
            }
        }
        if (take > total)
            take = total;
        std::memcpy(out, m_cursor, size_t(take));
        m_cursor += take;
        out += take;
        total -= take;
    }
    return true;
}

bool BinaryReadStream::Skip(uint32_t count) {
    while (count > 0) {
        uint32_t take = uint32_t(m_end - m_cursor);
        if (take == 0) {
            Refill();
            take = uint32_t(m_end - m_cursor);
            if (take == 0) {
                m_failed = true;
                return false;
            }
        }
        if (take > count)
            take = count;
        m_cursor += take;
        count -= take;
    }
    return true;
}

bool BinaryReadStream::ReadFixedSlow(void* destination, uint32_t size) {
    Refill();
    const uint32_t available = uint32_t(m_end - m_cursor);
    if (available >= size) {
        std::memcpy(destination, m_cursor, size);
        m_cursor += size;
        return true;
    }
    if (available)
        std::memcpy(destination, m_cursor, available);
    std::memset(static_cast<uint8_t*>(destination) + available, 0, size - available);
    m_cursor = m_end;
    m_failed = true;
    return false;
}

char* BinaryReadStream::ReadStringBlock(uint32_t* length) {
    *length = 0;
    uint32_t n = 0;
    if (!ReadValue(n) || n == 0)
        return nullptr;
    *length = n;
    if (uint64_t(n) + 1 > Remaining()) {
        m_failed = true;
        return nullptr;
    }
    char* text = static_cast<char*>(System::Memory::AllocateBlockAligned(size_t(n) + 1, 1));
    if (!text) {
        m_failed = true;
        return nullptr;
    }
    if (!Read(text, n + 1)) {
        FreeBlock(text);
        return nullptr;
    }
    text[n] = 0; // the text ends here even when the data lacks its NUL
    return text;
}

bool BinaryReadStream::ReadEmbeddedObject(void*& target) {
    uint32_t id = 0;
    uint32_t size = 0;
    if (!ReadValue(id) || !ReadValue(size))
        return false;
    if (!m_context || size > Remaining()) {
        m_failed = true;
        return false;
    }
    if (!target) {
        target = Allocate(size, 16);
        if (!target) {
            m_failed = true;
            return false;
        }
    }
    if (id != 0)
        m_context->EnterLoadedObject(id, target, m_blockAllocator);
    return m_context->LoadObjectBody(target, *this);
}

void* BinaryReadStream::Allocate(uint32_t size, uint32_t alignment) {
    if (m_blockAllocator)
        return m_blockAllocator->Allocate(size, alignment);
    return System::Memory::AllocateBlockAligned(size, alignment);
}

bool BinaryReadStream::ActivateBlockAllocator(void* memory) {
    if (!m_pendingAllocator)
        return false;
    m_pendingAllocator->SetUp(memory);
    m_blockAllocator = m_pendingAllocator;
    m_pendingAllocator = nullptr;
    return true;
}

void BinaryReadStream::ReleaseBlockAllocator(void* memory) {
    if (m_blockAllocator && m_blockAllocator->Uses(memory))
        m_blockAllocator = nullptr;
}

bool BinaryReadStream::RegisterObject(uint32_t id, void* object) {
    return m_context && m_context->RegisterObject(id, object);
}

bool BinaryReadStream::AddInitializerWord(void* object, uintptr_t target, const uint32_t* tableIndex,
                                          const uint16_t* counts) {
    if (!m_context || !tableIndex || *tableIndex >= InitializerTable::kSubTables)
        return false;
    const uint32_t t = *tableIndex;
    SmallArray<InitializerEntry>& table = m_context->initializers.subTables[t];
    InitializerEntry* entry = nullptr;
    if (counts && counts[t] < table.GetSize() && table[counts[t]].object == object) {
        entry = &table[counts[t]];
    } else {
        const uint32_t size = table.GetSize();
        if (table.PushBack(InitializerEntry{object, 0, 0}) == size)
            return false;
        entry = &table[size];
    }
    entry->object = object;
    entry->target = target;
    entry->mode = 0;
    return true;
}

bool BinaryReadStream::AddInitializer(void* object, InitializerFunction function, const uint32_t* tableIndex,
                                      const uint16_t* counts) {
    return AddInitializerWord(object, reinterpret_cast<uintptr_t>(function), tableIndex, counts);
}

bool BinaryReadStream::AddInitializerEntry(void* object, const void* entry, const uint32_t* tableIndex,
                                           const uint16_t* counts) {
    return AddInitializerWord(object, reinterpret_cast<uintptr_t>(entry), tableIndex, counts);
}

void BinaryReadStream::GetInitializerCounts(uint16_t counts[InitializerTable::kSubTables]) const {
    for (uint32_t t = 0; t < InitializerTable::kSubTables; ++t)
        counts[t] = m_context ? uint16_t(m_context->initializers.subTables[t].GetSize()) : 0;
}
