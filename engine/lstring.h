#pragma once
// The engine's 16-bit text: one owned pointer to a heap copy of NUL-terminated
// char16_t text, null when empty (an empty text is never stored).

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

    // Replaces the text with a copy of the first length characters (the copy is
    // terminated); length 0 leaves the string empty. False on allocation failure,
    // the old text kept.
    bool Assign(const char16_t* text, uint32_t length);
    bool Assign(const char16_t* text);
    void Clear();

    const char16_t* Data() const { return m_text; }
    bool IsEmpty() const { return m_text == nullptr; }
    uint32_t Length() const;
    bool operator==(const LString& other) const;

private:
    char16_t* m_text = nullptr;
};
