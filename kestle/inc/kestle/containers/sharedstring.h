#pragma once
// Reference-counted, copy-on-write 8-bit string. Copies share one
// representation (count + 1, atomically); every change first makes the
// representation unique, so a change never shows in other owners, and every
// append reallocates to the exact new size. Strings that share a
// representation may be copied and released on different threads; one string
// object is used by one thread at a time.
//
// Failed allocations change nothing: the string keeps its old text (or stays
// empty) and the operation answers false. CStr never returns null.

#include <atomic>
#include <cstdint>

namespace Kestle {

class Allocator;

class SharedString {
public:
    // The framework's default allocator, no representation.
    SharedString();
    // A non-empty text is copied into a new representation.
    explicit SharedString(const char* text);
    explicit SharedString(char c);
    SharedString(const SharedString& other);
    SharedString& operator=(const SharedString& other) {
        Assign(other);
        return *this;
    }
    ~SharedString() { Release(); }

    // Shares other's representation; the allocator hint stays.
    void Assign(const SharedString& other);
    bool AssignText(const char* text);
    void Release();
    bool Reserve(uint32_t count);
    // The characters may lie inside this string.
    bool Append(const char* characters, uint32_t count);
    bool Append(const char* text);
    bool Append(const SharedString& other);
    // Sets the length to count, filling new characters with fill.
    bool Resize(uint32_t count, char fill);

    // NUL-terminated characters; an empty string gets an empty representation.
    const char* CStr();
    // At most count characters from position (clamped to the length), in a new
    // string with the framework's default allocator.
    SharedString Substring(uint32_t position, uint32_t count = ~0u) const;
    // Index of the first occurrence at or after start, or -1.
    int32_t Find(char c, uint32_t start = 0) const;
    // Index of the last occurrence at or above lowest, or -1.
    int32_t FindLast(char c, uint32_t lowest = 0) const;
    // Index of the last occurrence lying wholly in [start, length), or -1; an
    // empty text is found at start.
    int32_t FindLastText(const char* text, uint32_t start = 0) const;

    // Signed character order; with a empty the answer is 0 or -1 only.
    static int32_t Compare(const char* a, uint32_t lengthA, const char* b, uint32_t lengthB);
    // Two strings without a representation are equal; a string with one (even
    // empty, after CStr) never equals a string without one.
    bool Equals(const SharedString& other) const;

    uint32_t Length() const { return m_rep != nullptr ? m_rep->length : 0; }
    uint32_t Capacity() const { return m_rep != nullptr ? m_rep->capacity : 0; }
    bool HasRepresentation() const { return m_rep != nullptr; }
    // Owners of the representation (0 without one).
    int32_t ShareCount() const { return m_rep != nullptr ? m_rep->count.load(std::memory_order_relaxed) : 0; }
    const char* Characters() const { return m_rep != nullptr ? m_rep->chars : ""; }
    Allocator* GetAllocator() const { return m_allocator; }

private:
    // Header and characters in one raw block. The characters are always
    // followed by a NUL within the capacity, so CStr never writes into a
    // representation that other strings share.
    struct Rep {
        std::atomic<int32_t> count;
        uint32_t length;
        uint32_t capacity; // characters including the NUL
        char* chars;
    };

    Rep* Create(uint32_t length, uint32_t extra, char fill) const;
    bool MakeUnique(uint32_t extra);
    static void Drop(Rep* rep);

    Allocator* m_allocator;
    Rep* m_rep = nullptr;
};

SharedString operator+(const SharedString& left, const char* right);
SharedString operator+(const SharedString& left, const SharedString& right);
SharedString operator+(const char* left, const SharedString& right);

} // namespace Kestle
