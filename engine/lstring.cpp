#include "engine/lstring.h"

#include "kestle/memory/memalloc.h"

#include <cstring>

bool LString::Assign(const char16_t* text, uint32_t length) {
    if (text == nullptr || length == 0) {
        Clear();
        return true;
    }
    auto* copy = static_cast<char16_t*>(System::Memory::AllocateBlock((size_t(length) + 1) * sizeof(char16_t)));
    if (copy == nullptr)
        return false;
    std::memcpy(copy, text, size_t(length) * sizeof(char16_t));
    copy[length] = 0;
    System::Memory::FreeBlock(m_text);
    m_text = copy;
    return true;
}

bool LString::Assign(const char16_t* text) {
    uint32_t length = 0;
    if (text != nullptr)
        while (text[length] != 0)
            ++length;
    return Assign(text, length);
}

void LString::Clear() { System::Memory::FreeAndNull(m_text); }

uint32_t LString::Length() const {
    uint32_t length = 0;
    if (m_text != nullptr)
        while (m_text[length] != 0)
            ++length;
    return length;
}

bool LString::operator==(const LString& other) const {
    const uint32_t n = Length();
    return n == other.Length() && (n == 0 || std::memcmp(m_text, other.m_text, n * sizeof(char16_t)) == 0);
}
