#include "kestle/containers/string.h"

#include "kestle/memory/memalloc.h"

#include <cstring>

namespace {

// Text blocks have alignment 1, so short texts come from the small pools.
char* AllocateText(size_t bytes) {
    Kestle::Allocator* first = System::Memory::SelectAllocator(bytes, 1, System::Memory::DefaultHeap);
    Kestle::Allocator* chosen = System::Memory::SelectAllocator(bytes, 1, first);
    return static_cast<char*>(Kestle::GetMemoryInterface()->AllocateAligned(
        Kestle::kKindRaw, bytes, 1, chosen, nullptr, nullptr, nullptr, 0, nullptr));
}

} // namespace

bool String::Assign(const char* text) {
    if (text == nullptr || *text == 0) {
        Clear();
        return true;
    }
    const size_t bytes = std::strlen(text) + 1;
    char* copy = AllocateText(bytes);
    if (copy == nullptr)
        return false;
    std::memcpy(copy, text, bytes);
    System::Memory::FreeBlock(m_text);
    m_text = copy;
    return true;
}

bool String::Append(const char* text) {
    if (text == nullptr)
        return true;
    if (m_text == nullptr)
        return Assign(text);
    const size_t own = std::strlen(m_text);
    const size_t added = std::strlen(text);
    if (added == 0)
        return true;
    char* joined = AllocateText(own + added + 1);
    if (joined == nullptr)
        return false;
    std::memcpy(joined, m_text, own);
    std::memcpy(joined + own, text, added + 1);
    System::Memory::FreeBlock(m_text);
    m_text = joined;
    return true;
}

void String::Clear() { System::Memory::FreeAndNull(m_text); }

uint32_t String::Length() const { return m_text != nullptr ? static_cast<uint32_t>(std::strlen(m_text)) : 0; }
