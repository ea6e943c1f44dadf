#pragma once
// The launcher library's heap text, in an 8-bit (Str<char>) and a 16-bit UTF-16
// (Str<char16_t>) form. The block holds a 32-bit capacity (characters, terminator
// included) followed by the characters; growth is exact-fit, so appending one
// character at a time reallocates every time. An empty Str shares one static empty
// text of capacity 0 that is never written.
//
// Conversions: 8-bit to 16-bit widens each byte as unsigned (0xE9 becomes U+00E9);
// 16-bit to 8-bit keeps code units below 256 and turns every other into a space.

#include <cstdint>

namespace qv::common {

template <typename T, int Unused = 0>
class Str {
    static_assert(sizeof(T) == 1 || sizeof(T) == 2);

public:
    using Char = T;

    Str();
    Str(const char* text);
    Str(const char16_t* text);
    Str(const Str& other);
    Str(Str&& other) noexcept;
    Str(int count, T character);
    Str(const T* data, int count);
    ~Str();

    Str& operator=(const Str& other);
    Str& operator=(Str&& other) noexcept;
    Str& operator=(const char* text) { Assign(text); return *this; }
    Str& operator=(const char16_t* text) { Assign(text); return *this; }

    void Free();

    void Assign(const char* text);
    void Assign(const char16_t* text);
    void Assign(const Str& other);
    void Assign(char character);
    void Assign(char16_t character);
    void AssignBytes(const void* data, int count);

    void Append(const char* text);
    void Append(const char16_t* text);
    void Append(const Str& other) { Append(other.myBuffer); }
    void Append(char character);
    void Append(char16_t character);
    // At most count characters of data (fewer when a terminator comes first).
    void Append(const T* data, int count);
    void AppendChar(T character);
    // At most count characters of text; count <= 0 or a null text empties the string.
    void Assign(const T* text, int count);

    int Length() const;
    bool IsEmpty() const { return myBuffer[0] == 0; }
    int Capacity() const;
    const T* GetBuffer() const { return myBuffer; }
    // Writable characters; only the first Capacity() may be written.
    T* GetWritableBuffer() { return myBuffer; }
    operator const T*() const { return myBuffer; }

    // Index 0, or below the capacity (not the length).
    T& At(int index);
    T At(int index) const;
    T& operator[](int index) { return At(index); }
    T operator[](int index) const { return At(index); }
    void SetLength(int n);
    void Clear();
    // Exactly n + 1 characters of room when there is less, then a terminator at n:
    // reserves and truncates at once.
    void Reserve(int n);
    void Resize(int n) { Reserve(n); }
    void ReserveDiscard(int n);

    int Compare(const Str& other) const { return Compare(other.myBuffer); }
    int Compare(const T* text) const;
    int CompareNoCase(const T* text) const;
    bool operator==(const Str& other) const { return Compare(other) == 0; }
    bool StartsWith(const T* text) const;
    bool StartsWithNoCase(const T* text) const;
    bool EndsWith(const T* text) const;
    bool EndsWithNoCase(const T* text) const;

    int Find(const T* text, int start = 0) const;
    int FindChar(T character, int start = 0) const;
    int ReverseFindChar(T character) const;
    int ReplaceChar(T from, T to);
    int Replace(const T* text, const T* replacement);
    void Insert(int position, const T* text);
    void Remove(int start, int count);
    void Delete(int start, int count) { Remove(start, count); }
    Str Mid(int start, int count = -1) const;
    Str Left(int count) const;
    Str Right(int count) const;
    void TrimLeft();
    void TrimRight();
    void MakeUpper();
    void MakeLower();
    void ToUpper() { MakeUpper(); }
    void ToLower() { MakeLower(); }

    int ToInt() const;
    bool ToInt(int* out) const;
    float ToFloat() const;
    bool ToFloat(float* out) const;

    // printf formatting of an 8-bit format; the 16-bit form widens the result.
    void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Decimal digits in groups of three separated by separator; "-" for negatives.
    void FormatGrouped(int64_t value, T separator);

private:
    void SetCapacity(int capacity);
    T* myBuffer;
};

template <typename T, int U>
Str<T, U> operator+(const Str<T, U>& left, const T* right)
{
    Str<T, U> result(left);
    result.Append(right);
    return result;
}
template <typename T, int U>
Str<T, U> operator+(const Str<T, U>& left, const Str<T, U>& right)
{
    return left + right.GetBuffer();
}

using Str8 = Str<char, 0>;
using Str16 = Str<char16_t, 0>;

extern template class Str<char, 0>;
extern template class Str<char16_t, 0>;

// Free text utilities.
const char* FindNoCase(const char* text, const char* part);
const char16_t* FindNoCase(const char16_t* text, const char16_t* part);
bool ContainsChar(const char* text, char character);
bool ContainsChar(const char16_t* text, char16_t character);
// "%i" with "," between groups of three digits, cut to fit size.
void FormatWithCommas(char* buffer, int size, int value);
// Skips delimiters at the cursor, takes the token into out and leaves the cursor on
// the delimiter after it or on the end.
void NextToken(Str8& out, const char*& cursor, const char* delimiters);
void NextToken(Str16& out, const char16_t*& cursor, const char16_t* delimiters);
uint32_t TextChecksum8(const char* text);
uint32_t TextChecksum16(const char16_t* text);
bool WildcardMatch(const char* text, const char* pattern);
bool WildcardMatch(const char16_t* text, const char16_t* pattern);
bool EndsWithText(const char* text, const char* suffix);
bool EndsWithTextNoCase(const char* text, const char* suffix);
bool EndsWithText(const char16_t* text, const char16_t* suffix);
bool EndsWithTextNoCase(const char16_t* text, const char16_t* suffix);
constexpr int kFormatFloatSize = 64;
// "%f" into a buffer of kFormatFloatSize characters; trim drops trailing zeros but
// keeps one digit after the point.
void FormatFloat(char* buffer, double value, bool trim);
int TextLength8(const char* text);
int TextLength16(const char16_t* text);
// Per-unit simple case maps (ASCII, Latin-1, Greek and Cyrillic); surrogates untouched.
void UpperWide(char16_t* text, int count);
void LowerWide(char16_t* text, int count);
char16_t UpperChar16(char16_t c);
char16_t LowerChar16(char16_t c);

// Base64 of a text's bytes; false (and an empty output) when the input is rejected.
bool Base64Encode(Str8& out, const Str8& in);
bool Base64Decode(Str8& out, const Str8& in);

} // namespace qv::common
