#pragma once
// The engine's wide string: one owned pointer to 16-bit NUL-terminated text from
// the memory interface, null for the empty string. Assignment copies the text.

#include <cstdint>

class LString {
public:
    LString() = default;
    explicit LString(const char16_t* text) { Assign(text); }
    LString(const LString& other) { Assign(other.m_text); }
    LString& operator=(const LString& other) {
        if (&other != this)
            Assign(other.m_text);
        return *this;
    }
    ~LString() { Clear(); }

    // Copies the text (null or empty: the string becomes empty). The old text
    // stays when the copy cannot be allocated (false).
    bool Assign(const char16_t* text);
    // Copies the first length characters and terminates them; length 0 empties.
    bool Assign(const char16_t* text, uint32_t length);
    // Takes a block from the memory interface holding terminated text.
    void Adopt(char16_t* block);
    void Clear();

    const char16_t* Data() const { return m_text; }
    bool IsEmpty() const { return m_text == nullptr; }
    uint32_t Length() const;
    bool operator==(const LString& other) const;

private:
    char16_t* m_text = nullptr;
};
