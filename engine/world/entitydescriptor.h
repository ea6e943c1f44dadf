#pragma once
// The entity's type word: main type in bits 0-2, main sub-type in bits 3-7.

#include <cstdint>

class EntityDescriptor {
public:
    static constexpr uint32_t kMainTypeMask = 0x7u;
    static constexpr uint32_t kSubTypeShift = 3;
    static constexpr uint32_t kSubTypeMask = 0x1Fu;

    EntityDescriptor() = default;
    explicit EntityDescriptor(uint32_t word) : m_word(word) {}

    uint32_t GetWord() const { return m_word; }
    void SetWord(uint32_t word) { m_word = word; }
    uint32_t GetMainType() const { return m_word & kMainTypeMask; }
    uint32_t GetMainSubType() const { return (m_word >> kSubTypeShift) & kSubTypeMask; }
    static uint32_t Make(uint32_t mainType, uint32_t subType) {
        return (mainType & kMainTypeMask) | ((subType & kSubTypeMask) << kSubTypeShift);
    }

private:
    uint32_t m_word = 0;
};
