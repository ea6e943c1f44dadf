#include "kestle/containers/lstring.h"

#include "kestle/memory/memalloc.h"

#include <cstring>

namespace {
uint32_t WideLength(const char16_t* text) {
    uint32_t n = 0;
    if (text)
        while (text[n])
            ++n;
    return n;
}
} // namespace

bool LString::Assign(const char16_t* text) { return Assign(text, WideLength(text)); }

bool LString::Assign(const char16_t* text, uint32_t n) {
    if (text == nullptr || n == 0) {
        Clear();
        return true;
    }
    auto* block = static_cast<char16_t*>(System::Memory::AllocateBlockAligned((size_t(n) + 1) * 2, 2));
    if (!block)
        return false;
    std::memcpy(block, text, size_t(n) * 2);
    block[n] = 0;
    Clear();
    m_text = block;
    return true;
}

void LString::Adopt(char16_t* block) {
    Clear();
    m_text = block;
}

void LString::Clear() {
    System::Memory::FreeBlock(m_text);
    m_text = nullptr;
}

uint32_t LString::Length() const { return WideLength(m_text); }

bool LString::operator==(const LString& other) const {
    const uint32_t n = Length();
    return n == other.Length() && (n == 0 || std::memcmp(m_text, other.m_text, n * sizeof(char16_t)) == 0);
}
