#include "engine/keyedsource.h"

#include "kestle/file/serializationstream.h"
#include "kestle/memory/memalloc.h"

#include <cstdio>
#include <cstring>

namespace DataLoader {

KeyedSource* KeyedSource::s_instance = nullptr;

KeyedSource* KeyedSource::Create() {
    if (!s_instance)
        s_instance = new KeyedSource();
    return s_instance;
}

void KeyedSource::Destroy() {
    delete s_instance;
    s_instance = nullptr;
}

bool KeyedSource::SetData(uint32_t key, const void* bytes, uint32_t size) {
    const auto* first = static_cast<const uint8_t*>(bytes);
    m_data[key].assign(first, first + size);
    return true;
}

void KeyedSource::RemoveData(uint32_t key) { m_data.erase(key); }

bool KeyedSource::Load(uint32_t key, uint8_t** buffer, uint32_t* size) {
    *buffer = nullptr;
    *size = 0;
    const auto found = m_data.find(key);
    if (found == m_data.end() || found->second.empty())
        return false;
    const uint32_t n = uint32_t(found->second.size());
    auto* copy = static_cast<uint8_t*>(System::Memory::AllocateBlock(n));
    if (!copy)
        return false;
    std::memcpy(copy, found->second.data(), n);
    *buffer = copy;
    *size = n;
    return true;
}

void KeyedSource::WriteOut(const StreamDescription& description) {
    ++m_writeOuts;
    std::memcpy(m_lastName, description.name, sizeof(m_lastName));
    m_lastName[sizeof(m_lastName) - 1] = 0;
}

bool KeyedSource::IsCompressedBlock(const void* buffer, uint32_t size) {
    if (!buffer || size <= 11)
        return false;
    uint32_t words[2];
    std::memcpy(words, static_cast<const uint8_t*>(buffer) + 4, 8);
    return words[0] == kCompressedMagic1 && words[1] == kCompressedMagic2;
}

uint32_t KeyedSource::InflateCompressedBlock(const void*, uint32_t, uint8_t** out, uint32_t* outSize) {
    *out = nullptr;
    *outSize = 0;
    std::fprintf(stderr, "KeyedSource: compressed blocks cannot be inflated yet; the load fails\n");
    return 0;
}

} // namespace DataLoader
