#pragma once
// The middleware's 8-bit string: one pointer to a NUL-terminated text in a memory-manager
// block whose 4-byte prefix holds the number of characters it holds, terminator included.
// A string may hold no text at all; no text and "" compare equal.

#include "ostrel/core/rootobject.h"

#include <atomic>
#include <cstdint>

namespace Ostrel {

// 1: strings are UTF-8 (code page 65001); 0: Latin-1 (code page 0). 0 at load.
namespace Detail {
inline std::atomic<uint32_t> g_characterMode{0};
}

void SetCharacterMode(uint32_t mode);

class String {
public:
    static constexpr uint32_t kUtf8CodePage = 65001;
    static constexpr uint32_t kAnsiCodePage = 0;
    // Format's buffer; longer results are cut to one byte less.
    static constexpr uint32_t kFormatBufferSize = 4096;

    String();
    String(const char* text);
    String(const String& other);
    explicit String(const char16_t* text);
    ~String();

    String& operator=(const char* text);
    String& operator=(const String& other);
    String& operator=(const char16_t* text);

    uint32_t GetLength() const;
    const char* CStr() const { return m_text; }
    operator const char*() const { return m_text; }
    bool IsEmpty() const { return m_text == nullptr || m_text[0] == '\0'; }
    // The character count the block holds (terminator included); 0 for no text.
    uint32_t GetBlockCount() const {
        if (m_text == nullptr)
            return 0;
        uint32_t count;
        __builtin_memcpy(&count, m_text - 4, 4); // the block's count prefix
        return count;
    }

    String& Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
    int32_t Find(const char* pattern) const;
    int32_t FindNoCase(const char* pattern) const;
    void ToUpper();
    void ToLower();
    String Left(uint32_t count) const;
    // Drops the text and makes an empty one in a block for count characters.
    void Reserve(uint32_t count);

    String& operator+=(const char* text);

    // A UTF-16 copy in the same block layout (2-byte characters); FreeWide releases it.
    char16_t* ToWide(char16_t** out) const;
    static void FreeWide(char16_t* buffer);

    void Trace(uint32_t flags) const;
    // Exchanges the texts without copying.
    void Swap(String& other) {
        char* text = m_text;
        m_text = other.m_text;
        other.m_text = text;
    }

    // Read on every text coded for the wire, so it stays inline.
    static uint32_t GetCharacterMode() { return Detail::g_characterMode.load(std::memory_order_relaxed); }
    static uint32_t GetCodePage();

    // Block helpers shared with the conversions: a block for count characters of the
    // given width, its prefix set to count; FreeBlock takes the character pointer.
    static void* AllocateBlock(uint32_t count, uint32_t width, const char* file, int line);
    static void FreeBlock(void* text);

private:
    void Assign(const char* text);
    void Release();

    char* m_text;
};

String operator+(const String& a, const String& b);
String operator+(const String& a, const char* b);
String operator+(const char* a, const String& b);

// Byte equality with no text read as "".
bool StringsEqual(const char* a, const char* b);
bool StringsLess(const char* a, const char* b);
inline bool operator==(const String& a, const String& b) { return StringsEqual(a.CStr(), b.CStr()); }
inline bool operator==(const String& a, const char* b) { return StringsEqual(a.CStr(), b); }
inline bool operator!=(const String& a, const String& b) { return !StringsEqual(a.CStr(), b.CStr()); }
inline bool operator<(const String& a, const String& b) { return StringsLess(a.CStr(), b.CStr()); }

} // namespace Ostrel
