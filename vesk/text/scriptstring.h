#pragma once
// Script strings: a shared, counted StringRep holds its text as 8-bit bytes (legacy
// code-page text of movies before SWF 6) or as UTF-16, converting lazily; StringRef
// is the two-word handle. Upper and lower case go through the ASCII delta tables and
// the Unicode case maps generated from the checked-in case-pair table.

#include <cstddef>
#include <cstdint>

namespace Vesk {

class CorePlayer;
struct NameEntry;

struct StringRep {
    static constexpr uint8_t kLegacy = 0x01;

    CorePlayer* player;
    char16_t* wide;      // owned, NUL-terminated, or none
    char* utf8Cache;     // UTF-8 form of wide, made on demand
    uint32_t refCount;
    char* bytes;         // owned legacy bytes, NUL-terminated, or none
    uint32_t byteLength; // bytes of bytes, or twice the units of wide; 0: unknown or empty
    NameEntry* atom;     // interned form, made on demand
    uint8_t flags;       // bit 0 legacy; bits 1-7 the legacy text's code page

    static StringRep* New(CorePlayer* player);
    void AddRef() { ++refCount; }
    void Release();

    bool IsLegacy() const { return (flags & kLegacy) != 0; }
    int32_t CodePage() const { return flags >> 1; }
    bool IsEmpty() const { return wide == nullptr && bytes == nullptr; }
    static StringRep* Copy(const StringRep* other);
    uint32_t ByteLength();
    int32_t CharCount();
    // Converts bytes into wide (false without memory: the rep is unchanged).
    bool ToWide();
    // The 8-bit form the player's code reads: legacy bytes (wide text converted into
    // the code page), else the cached UTF-8; "" when empty, none without memory.
    const char* Text();
    // A new UTF-8 copy (PlayerMemory::Free it); none for the empty string.
    char* Utf8();
    // A new 8-bit copy: legacy bytes, or UTF-8.
    char* ToBytes();
    NameEntry* Atom();
    // The code unit at index; NaN before the start, and at or past the end NaN (0 for legacy text).
    double CharCodeAt(int32_t index);
    static StringRep* Concat(StringRep* a, StringRep* b);
    // count code units from index, both clamped to the text.
    static StringRep* Substring(StringRep* source, int32_t index, int32_t count);
    // Negative, 0 or positive: the difference of the first unequal units; an empty
    // string orders after every other one; legacy against non-ASCII text gives 1.
    static int32_t Compare(StringRep* a, StringRep* b);
    // Drops the cached forms after the text changed.
    void TextChanged();
};

class StringRef {
public:
    StringRef() = default;
    explicit StringRef(CorePlayer* owner) : player(owner) {}
    StringRef(const StringRef& other);
    StringRef& operator=(const StringRef& other);
    ~StringRef() { Reset(); }

    static StringRef FromBytes(CorePlayer* player, const char* text, size_t length, int32_t swfVersion,
                               int32_t codePage);
    static StringRef FromText(CorePlayer* player, const char* text, int32_t swfVersion, int32_t codePage = 0);
    static StringRef FromWide(CorePlayer* player, const char16_t* text, int32_t swfVersion, int32_t codePage = 0);
    static StringRef Empty(CorePlayer* player);
    static StringRef Share(StringRep* rep);
    static StringRef Concat(const StringRef& a, const StringRef& b);

    void Reset();
    void Append(const StringRef& other);
    bool MakeUnique();
    void ToUpperCase();
    void ToLowerCase();
    StringRef Slice(int32_t start, int32_t end) const;
    bool RegionEquals(int32_t start, int32_t end, const StringRef& other) const;
    int32_t Compare(const StringRef& other) const;
    bool Equals(const StringRef& other) const;
    bool IsEmpty() const { return rep == nullptr || rep->IsEmpty(); }
    bool IsLegacy() const { return rep != nullptr && rep->IsLegacy(); }
    int32_t CharCount() const { return rep != nullptr ? rep->CharCount() : 0; }
    // Hands the rep (with its reference) to the caller.
    StringRep* Detach() {
        StringRep* r = rep;
        rep = nullptr;
        return r;
    }

    CorePlayer* player = nullptr;
    StringRep* rep = nullptr;
};

// Every unit up to 127 within count (-1: to the terminator).
bool IsAsciiWide(const char16_t* text, int32_t count);
// The Unicode case maps (sorted keys, parallel results, a zero entry at the end).
uint16_t UpperCaseOf(uint16_t c);
uint16_t LowerCaseOf(uint16_t c);
extern const uint16_t kUpperCaseKeys[];
extern const uint16_t kUpperCaseValues[];
extern const uint32_t kUpperCaseCount;
extern const uint16_t kLowerCaseKeys[];
extern const uint16_t kLowerCaseValues[];
extern const uint32_t kLowerCaseCount;

// UTF-8 and code-page services the strings use.
// Sequence length by lead byte: 1 up to 0xBF, 2, 3, 4, 5, 6.
int32_t Utf8SequenceLength(uint8_t lead);
// One code point of UTF-8 text at p, moving p past it (never past the terminator);
// a malformed byte gives U+FFFD and moves one byte.
uint32_t Utf8DecodeOne(const uint8_t*& p);
// UTF-16 units of UTF-8 text (malformed bytes give U+FFFD each); out may be none to count.
size_t DecodeUtf8(const char* text, size_t length, char16_t* out);
// UTF-8 bytes of n UTF-16 units (unpaired surrogates give U+FFFD); out may be none.
size_t EncodeUtf8(const char16_t* text, size_t n, char* out);
// Code page 1252 (the single-byte page the player serves itself).
char16_t CodePageToWide(uint8_t byte, int32_t codePage);
uint8_t WideToCodePage(char16_t unit, int32_t codePage);

} // namespace Vesk
