#pragma once
// The engine's plain string: one owned pointer to a heap copy of 8-bit
// NUL-terminated text, null for the empty string (an empty text is never
// stored), so empty strings cost no allocation. Assignment copies the text.
// A String belongs to one thread at a time.

#include <cstdint>
#include <new>

class String {
public:
    String() = default;
    explicit String(const char* text) { Assign(text); }
    // Copying an empty string gives a null pointer, not a one-byte block.
    // A refused copy leaves the copy empty; containers learn of it through
    // TryCopyConstruct below.
    String(const String& other) { Assign(other.m_text); }
    String(String&& other) noexcept : m_text(other.m_text) { other.m_text = nullptr; }
    String& operator=(const String& other) {
        if (&other != this)
            Assign(other.m_text != nullptr ? other.m_text : "");
        return *this;
    }
    ~String() { Clear(); }

    // Replaces the text with a copy; null or "" leaves the string empty. The
    // new block is filled before the old one is freed, so the text may lie
    // inside this string. On allocation failure the old text stays and the
    // result is false.
    bool Assign(const char* text);
    // Appends a copy; null or "" changes nothing. Same failure rule as Assign.
    bool Append(const char* text);
    void Clear();

    // The text, or "" when empty: never null.
    const char* CStr() const { return m_text != nullptr ? m_text : ""; }
    // The owned pointer itself: null when empty.
    const char* Data() const { return m_text; }
    bool IsEmpty() const { return m_text == nullptr; }
    uint32_t Length() const;

private:
    char* m_text = nullptr;
};

// A copy into element storage that reports a refused allocation.
inline bool TryCopyConstruct(String* at, const String& from) {
    new (at) String();
    return at->Assign(from.Data());
}
