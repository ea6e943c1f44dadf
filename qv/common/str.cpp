#include "qv/common/str.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <new>
#include <wctype.h>

#include "qv/common/base64.h"
#include "qv/common/logger.h"

namespace qv::common {

namespace {

// The shared empty texts: never written, never freed.
const char kEmpty8[1] = {0};
const char16_t kEmpty16[1] = {0};

template <typename T>
T* EmptyText()
{
    if constexpr (sizeof(T) == 1)
        return const_cast<T*>(kEmpty8);
    else
        return const_cast<T*>(kEmpty16);
}

template <typename S>
int Len(const S* text)
{
    if (!text)
        return 0;
    int n = 0;
    while (text[n])
        ++n;
    return n;
}

// Width conversion: bytes widen as unsigned; wide units of 256 and above become spaces.
template <typename T, typename S>
T ConvertChar(S c)
{
    if constexpr (sizeof(T) == sizeof(S)) {
        return static_cast<T>(c);
    } else if constexpr (sizeof(T) == 2) {
        return static_cast<T>(static_cast<unsigned char>(c));
    } else {
        return static_cast<uint16_t>(c) < 256 ? static_cast<T>(c) : static_cast<T>(' ');
    }
}

template <typename T>
unsigned Code(T c)
{
    if constexpr (sizeof(T) == 1)
        return static_cast<unsigned char>(c);
    else
        return static_cast<uint16_t>(c);
}

template <typename T>
T FoldAscii(T c)
{
    unsigned u = Code(c);
    if (u >= 'A' && u <= 'Z')
        return static_cast<T>(u + ('a' - 'A'));
    return c;
}

template <typename T>
int CompareNoCaseText(const T* a, const T* b)
{
    for (;; ++a, ++b) {
        unsigned x = Code(FoldAscii(*a)), y = Code(FoldAscii(*b));
        if (x != y)
            return x < y ? -1 : 1;
        if (x == 0)
            return 0;
    }
}

template <typename T>
bool EqualNoCase(const T* a, const T* b, int count)
{
    for (int i = 0; i < count; ++i) {
        if (FoldAscii(a[i]) != FoldAscii(b[i]))
            return false;
    }
    return true;
}

bool IsBlank(unsigned code)
{
    return code >= 1 && code <= 32;
}

locale_t CaseLocale()
{
    // Never freed: case mapping may be asked for until the process ends.
    static locale_t* theLocale = new locale_t(newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr));
    return *theLocale;
}

bool HasSimpleCaseMap(char16_t c)
{
    return c < 0x100 || (c >= 0x370 && c < 0x530);
}

template <typename T>
bool WildcardMatchText(const T* text, const T* pattern)
{
    if (!text || !pattern)
        return false;
    const T* star = nullptr;
    const T* resume = nullptr;
    while (*text) {
        if (*pattern == T('*')) {
            star = pattern++;
            resume = text;
        } else if (*pattern == T('?') || (*pattern && FoldAscii(*pattern) == FoldAscii(*text))) {
            ++pattern;
            ++text;
        } else if (star) {
            pattern = star + 1;
            text = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == T('*'))
        ++pattern;
    return *pattern == 0;
}

template <typename T>
const T* FindNoCaseText(const T* text, const T* part)
{
    if (!text || !part || !*part)
        return text;
    int partLength = Len(part);
    for (const T* p = text; *p; ++p) {
        if (EqualNoCase(p, part, partLength))
            return p;
    }
    return nullptr;
}

template <typename T>
bool ContainsCharText(const T* text, T c)
{
    if (!text)
        return false;
    for (; *text; ++text) {
        if (*text == c)
            return true;
    }
    return false;
}

template <typename T>
void NextTokenText(Str<T>& out, const T*& cursor, const T* delimiters)
{
    out.Clear();
    if (!cursor)
        return;
    while (*cursor && ContainsCharText(delimiters, *cursor))
        ++cursor;
    const T* start = cursor;
    while (*cursor && !ContainsCharText(delimiters, *cursor))
        ++cursor;
    if (cursor > start)
        out.Append(start, static_cast<int>(cursor - start));
}

template <typename T>
bool EndsWithTextImpl(const T* text, const T* suffix, bool noCase)
{
    if (!text || !suffix || !*text || !*suffix)
        return false;
    int t = Len(text), s = Len(suffix);
    if (s > t)
        return false;
    if (noCase)
        return EqualNoCase(text + t - s, suffix, s);
    return memcmp(text + t - s, suffix, static_cast<size_t>(s) * sizeof(T)) == 0;
}

} // namespace

template <typename T, int U>
Str<T, U>::Str() : myBuffer(EmptyText<T>())
{
}

template <typename T, int U>
Str<T, U>::Str(const char* text) : Str()
{
    Assign(text);
}

template <typename T, int U>
Str<T, U>::Str(const char16_t* text) : Str()
{
    Assign(text);
}

template <typename T, int U>
Str<T, U>::Str(const Str& other) : Str()
{
    Assign(other.myBuffer);
}

template <typename T, int U>
Str<T, U>::Str(Str&& other) noexcept : myBuffer(other.myBuffer)
{
    other.myBuffer = EmptyText<T>();
}

template <typename T, int U>
Str<T, U>::Str(int count, T character) : Str()
{
    if (count <= 0)
        return;
    Reserve(count);
    for (int i = 0; i < count; ++i)
        myBuffer[i] = character;
}

template <typename T, int U>
Str<T, U>::Str(const T* data, int count) : Str()
{
    if (data && count > 0)
        Append(data, count);
}

template <typename T, int U>
Str<T, U>::~Str()
{
    Free();
}

template <typename T, int U>
Str<T, U>& Str<T, U>::operator=(const Str& other)
{
    Assign(other);
    return *this;
}

template <typename T, int U>
Str<T, U>& Str<T, U>::operator=(Str&& other) noexcept
{
    if (this != &other) {
        Free();
        myBuffer = other.myBuffer;
        other.myBuffer = EmptyText<T>();
    }
    return *this;
}

template <typename T, int U>
void Str<T, U>::Free()
{
    if (myBuffer != EmptyText<T>())
        ::operator delete[](reinterpret_cast<char*>(myBuffer) - sizeof(int32_t));
    myBuffer = EmptyText<T>();
}

template <typename T, int U>
int Str<T, U>::Capacity() const
{
    if (myBuffer == EmptyText<T>())
        return 0;
    int32_t capacity;
    memcpy(&capacity, reinterpret_cast<const char*>(myBuffer) - sizeof(int32_t), sizeof capacity);
    return capacity;
}

// Replaces the block by a zero-filled one of exactly capacity characters.
template <typename T, int U>
void Str<T, U>::SetCapacity(int capacity)
{
    size_t bytes = sizeof(int32_t) + static_cast<size_t>(capacity) * sizeof(T);
    // A block past 32 bits is a caller's bug, never an allocation to attempt.
    QV_ASSERT(capacity > 0 && bytes <= 0xFFFFFFFFu);
    char* block = static_cast<char*>(::operator new[](bytes));
    memset(block, 0, bytes);
    int32_t word = capacity;
    memcpy(block, &word, sizeof word);
    T* fresh = reinterpret_cast<T*>(block + sizeof(int32_t));
    int keep = Len(myBuffer);
    if (keep > capacity - 1)
        keep = capacity - 1;
    memcpy(fresh, myBuffer, static_cast<size_t>(keep) * sizeof(T));
    Free();
    myBuffer = fresh;
}

template <typename T, int U>
void Str<T, U>::Reserve(int n)
{
    QV_ASSERT(n >= 0 && n < 0x7FFFFFFF);
    if (Capacity() < n + 1)
        SetCapacity(n + 1);
    myBuffer[n] = 0;
}

template <typename T, int U>
void Str<T, U>::ReserveDiscard(int n)
{
    QV_ASSERT(n >= 0 && n < 0x7FFFFFFF);
    if (Capacity() < n + 1) {
        Free();
        SetCapacity(n + 1);
    }
    memset(myBuffer, 0, static_cast<size_t>(n + 1) * sizeof(T));
}

template <typename T, int U>
int Str<T, U>::Length() const
{
    return Len(myBuffer);
}

template <typename T, int U>
void Str<T, U>::Assign(const char* text)
{
    if (static_cast<const void*>(text) == static_cast<const void*>(myBuffer))
        return;
    int length = Len(text);
    if (length == 0) {
        Clear();
        return;
    }
    const void* end = myBuffer + Capacity();
    if (static_cast<const void*>(text) >= static_cast<const void*>(myBuffer) && static_cast<const void*>(text) < end) {
        Str copy(text);  // the source lives in this block
        *this = std::move(copy);
        return;
    }
    Reserve(length);
    int count = length < Capacity() - 1 ? length : Capacity() - 1;
    for (int i = 0; i < count; ++i)
        myBuffer[i] = ConvertChar<T>(text[i]);
    myBuffer[count] = 0;
}

template <typename T, int U>
void Str<T, U>::Assign(const char16_t* text)
{
    if (static_cast<const void*>(text) == static_cast<const void*>(myBuffer))
        return;
    int length = Len(text);
    if (length == 0) {
        Clear();
        return;
    }
    const void* end = myBuffer + Capacity();
    if (static_cast<const void*>(text) >= static_cast<const void*>(myBuffer) && static_cast<const void*>(text) < end) {
        Str copy(text);
        *this = std::move(copy);
        return;
    }
    Reserve(length);
    int count = length < Capacity() - 1 ? length : Capacity() - 1;
    for (int i = 0; i < count; ++i)
        myBuffer[i] = ConvertChar<T>(text[i]);
    myBuffer[count] = 0;
}

template <typename T, int U>
void Str<T, U>::Assign(const Str& other)
{
    Assign(other.myBuffer);
}

template <typename T, int U>
void Str<T, U>::Assign(char character)
{
    Reserve(1);
    myBuffer[0] = ConvertChar<T>(character);
    myBuffer[1] = 0;
}

template <typename T, int U>
void Str<T, U>::Assign(char16_t character)
{
    Reserve(1);
    myBuffer[0] = ConvertChar<T>(character);
    myBuffer[1] = 0;
}

template <typename T, int U>
void Str<T, U>::AssignBytes(const void* data, int count)
{
    if (!data || count <= 0) {
        if (Capacity() == 0)
            Reserve(0);
        myBuffer[0] = 0;
        return;
    }
    int characters = (count + static_cast<int>(sizeof(T)) - 1) / static_cast<int>(sizeof(T));
    Str fresh;
    fresh.Reserve(characters);
    memcpy(fresh.myBuffer, data, static_cast<size_t>(count));
    fresh.myBuffer[characters] = 0;
    *this = std::move(fresh);
}

template <typename T, int U>
void Str<T, U>::Append(const char* text)
{
    int length = Len(text);
    if (length == 0)
        return;
    const void* end = myBuffer + Capacity();
    if (static_cast<const void*>(text) >= static_cast<const void*>(myBuffer) && static_cast<const void*>(text) < end) {
        Str copy(text);
        Append(copy.myBuffer);
        return;
    }
    int current = Length();
    Reserve(current + length);
    for (int i = 0; i < length; ++i)
        myBuffer[current + i] = ConvertChar<T>(text[i]);
    myBuffer[current + length] = 0;
}

template <typename T, int U>
void Str<T, U>::Append(const char16_t* text)
{
    int length = Len(text);
    if (length == 0)
        return;
    const void* end = myBuffer + Capacity();
    if (static_cast<const void*>(text) >= static_cast<const void*>(myBuffer) && static_cast<const void*>(text) < end) {
        Str copy(text);
        Append(copy.myBuffer);
        return;
    }
    int current = Length();
    Reserve(current + length);
    for (int i = 0; i < length; ++i)
        myBuffer[current + i] = ConvertChar<T>(text[i]);
    myBuffer[current + length] = 0;
}

template <typename T, int U>
void Str<T, U>::Append(char character)
{
    int current = Length();
    Reserve(current + 1);
    myBuffer[current] = ConvertChar<T>(character);
    myBuffer[current + 1] = 0;
}

template <typename T, int U>
void Str<T, U>::Append(char16_t character)
{
    int current = Length();
    Reserve(current + 1);
    myBuffer[current] = ConvertChar<T>(character);
    myBuffer[current + 1] = 0;
}

template <typename T, int U>
void Str<T, U>::Append(const T* data, int count)
{
    if (!data || count <= 0)
        return;
    const void* end = myBuffer + Capacity();
    if (static_cast<const void*>(data) >= static_cast<const void*>(myBuffer) && static_cast<const void*>(data) < end) {
        Str copy(data, count);
        Append(copy.myBuffer, count);
        return;
    }
    int current = Length();
    QV_ASSERT(int64_t(current) + count < 0x7FFFFFFF);
    if (Capacity() < current + count + 1)
        Reserve(current + count);
    int room = Capacity() - current - 1;
    QV_ASSERT(room >= 0);
    int limit = count < room ? count : room;
    int copied = 0;
    while (copied < limit && data[copied]) {
        myBuffer[current + copied] = data[copied];
        ++copied;
    }
    myBuffer[current + copied] = 0;
}

template <typename T, int U>
void Str<T, U>::AppendChar(T character)
{
    int current = Length();
    if (current >= 0x7FFFFFFF - 1)
        return;
    Reserve(current + 1);
    myBuffer[current] = character;
}

template <typename T, int U>
void Str<T, U>::Assign(const T* text, int count)
{
    if (!text || count <= 0) {
        if (Capacity() == 0)
            Reserve(0);
        myBuffer[0] = 0;
        return;
    }
    const void* end = myBuffer + Capacity();
    if (static_cast<const void*>(text) >= static_cast<const void*>(myBuffer) && static_cast<const void*>(text) < end) {
        Str copy(text, count);
        *this = std::move(copy);
        return;
    }
    if (count >= Capacity())
        Reserve(count);
    int limit = count < Capacity() - 1 ? count : Capacity() - 1;
    int copied = 0;
    while (copied < limit && text[copied]) {
        myBuffer[copied] = text[copied];
        ++copied;
    }
    myBuffer[copied] = 0;
}

template <typename T, int U>
T& Str<T, U>::At(int index)
{
    QV_ASSERT(index >= 0 && (index == 0 || index < Capacity()));
    return myBuffer[index];
}

template <typename T, int U>
T Str<T, U>::At(int index) const
{
    QV_ASSERT(index >= 0 && (index == 0 || index < Capacity()));
    return myBuffer[index];
}

template <typename T, int U>
void Str<T, U>::SetLength(int n)
{
    Reserve(n);
}

template <typename T, int U>
void Str<T, U>::Clear()
{
    if (Capacity() > 0)
        myBuffer[0] = 0;
}

template <typename T, int U>
int Str<T, U>::Compare(const T* text) const
{
    if (!text)
        text = EmptyText<T>();
    for (int i = 0;; ++i) {
        unsigned a = Code(myBuffer[i]), b = Code(text[i]);
        if (a != b)
            return a < b ? -1 : 1;
        if (a == 0)
            return 0;
    }
}

template <typename T, int U>
int Str<T, U>::CompareNoCase(const T* text) const
{
    return CompareNoCaseText(myBuffer, text ? text : EmptyText<T>());
}

template <typename T, int U>
bool Str<T, U>::StartsWith(const T* text) const
{
    int n = Len(text);
    return n <= Length() && memcmp(myBuffer, text, static_cast<size_t>(n) * sizeof(T)) == 0;
}

template <typename T, int U>
bool Str<T, U>::StartsWithNoCase(const T* text) const
{
    int n = Len(text);
    return n <= Length() && EqualNoCase(myBuffer, text, n);
}

template <typename T, int U>
bool Str<T, U>::EndsWith(const T* text) const
{
    int n = Len(text), length = Length();
    return n <= length && memcmp(myBuffer + length - n, text, static_cast<size_t>(n) * sizeof(T)) == 0;
}

template <typename T, int U>
bool Str<T, U>::EndsWithNoCase(const T* text) const
{
    int n = Len(text), length = Length();
    return n <= length && EqualNoCase(myBuffer + length - n, text, n);
}

template <typename T, int U>
int Str<T, U>::Find(const T* text, int start) const
{
    int length = Length();
    if (!text || start < 0 || start > length)
        return -1;
    int n = Len(text);
    for (int i = start; i + n <= length; ++i) {
        if (memcmp(myBuffer + i, text, static_cast<size_t>(n) * sizeof(T)) == 0)
            return i;
    }
    return -1;
}

template <typename T, int U>
int Str<T, U>::FindChar(T character, int start) const
{
    int length = Length();
    if (start < 0)
        start = 0;
    if (start > length)
        return -1;
    for (int i = start; i < length; ++i) {
        if (myBuffer[i] == character)
            return i;
    }
    return -1;
}

template <typename T, int U>
int Str<T, U>::ReverseFindChar(T character) const
{
    for (int i = Length() - 1; i >= 0; --i) {
        if (myBuffer[i] == character)
            return i;
    }
    return -1;
}

template <typename T, int U>
int Str<T, U>::ReplaceChar(T from, T to)
{
    if (from == 0)
        return 0;
    int count = 0;
    for (T* p = myBuffer; *p; ++p) {
        if (*p == from) {
            *p = to;
            ++count;
        }
    }
    return count;
}

template <typename T, int U>
int Str<T, U>::Replace(const T* text, const T* replacement)
{
    int n = Len(text);
    if (n == 0)
        return 0;
    int r = Len(replacement);
    int length = Length();
    int count = 0;
    for (int i = Find(text, 0); i >= 0; i = Find(text, i + n))
        ++count;
    if (count == 0)
        return 0;
    int64_t resultLength = length + int64_t(r - n) * count;
    QV_ASSERT(resultLength >= 0 && resultLength < 0x7FFFFFFF);
    // Built in a fresh exact block, so text and replacement may point into this one.
    Str result;
    result.SetCapacity(static_cast<int>(resultLength) + 1);
    T* out = result.myBuffer;
    int from = 0;
    for (int i = Find(text, 0); i >= 0; i = Find(text, i + n)) {
        memcpy(out, myBuffer + from, static_cast<size_t>(i - from) * sizeof(T));
        out += i - from;
        if (r > 0)
            memcpy(out, replacement, static_cast<size_t>(r) * sizeof(T));
        out += r;
        from = i + n;
    }
    memcpy(out, myBuffer + from, static_cast<size_t>(length - from) * sizeof(T));
    out[length - from] = 0;
    *this = std::move(result);
    return count;
}

template <typename T, int U>
void Str<T, U>::Insert(int position, const T* text)
{
    int length = Length();
    if (position < 0 || position >= length) {
        Append(text, Len(text));
        return;
    }
    Str result(myBuffer, position);
    result.Append(text, Len(text));
    result.Append(myBuffer + position, length - position);
    *this = std::move(result);
}

template <typename T, int U>
void Str<T, U>::Remove(int start, int count)
{
    int length = Length();
    if (start < 0 || start >= length || count <= 0)
        return;
    if (count > length - start)
        count = length - start;
    memmove(myBuffer + start, myBuffer + start + count,
            static_cast<size_t>(length - start - count + 1) * sizeof(T));
}

template <typename T, int U>
Str<T, U> Str<T, U>::Mid(int start, int count) const
{
    QV_ASSERT(start >= 0);
    int length = Length();
    if (start >= length || count == 0)
        return Str();
    if (count < 0 || count > length - start)
        count = length - start;
    return Str(myBuffer + start, count);
}

template <typename T, int U>
Str<T, U> Str<T, U>::Left(int count) const
{
    return Mid(0, count);
}

template <typename T, int U>
Str<T, U> Str<T, U>::Right(int count) const
{
    int length = Length();
    if (count < 0 || count > length)
        count = length;
    return Mid(length - count, count);
}

template <typename T, int U>
void Str<T, U>::TrimLeft()
{
    int length = Length();
    int skip = 0;
    while (skip < length && IsBlank(Code(myBuffer[skip])))
        ++skip;
    if (skip > 0)
        memmove(myBuffer, myBuffer + skip, static_cast<size_t>(length - skip + 1) * sizeof(T));
}

template <typename T, int U>
void Str<T, U>::TrimRight()
{
    int length = Length();
    while (length > 0 && IsBlank(Code(myBuffer[length - 1])))
        myBuffer[--length] = 0;
}

template <typename T, int U>
void Str<T, U>::MakeUpper()
{
    int length = Length();
    if constexpr (sizeof(T) == 2) {
        if (length > 0 && Capacity() < 2 * length)
            SetCapacity(2 * length);
        UpperWide(myBuffer, length);
    } else {
        for (int i = 0; i < length; ++i) {
            unsigned c = Code(myBuffer[i]);
            if (c >= 'a' && c <= 'z')
                myBuffer[i] = static_cast<T>(c - ('a' - 'A'));
        }
    }
}

template <typename T, int U>
void Str<T, U>::MakeLower()
{
    int length = Length();
    if constexpr (sizeof(T) == 2) {
        if (length > 0 && Capacity() < 2 * length)
            SetCapacity(2 * length);
        LowerWide(myBuffer, length);
    } else {
        for (int i = 0; i < length; ++i)
            myBuffer[i] = FoldAscii(myBuffer[i]);
    }
}

template <typename T, int U>
int Str<T, U>::ToInt() const
{
    int value = 0;
    ToInt(&value);
    return value;
}

template <typename T, int U>
bool Str<T, U>::ToInt(int* out) const
{
    Str<char> narrow(myBuffer);
    char* end = nullptr;
    long value = strtol(narrow.GetBuffer(), &end, 10);
    *out = static_cast<int>(value);
    return end != narrow.GetBuffer();
}

template <typename T, int U>
float Str<T, U>::ToFloat() const
{
    float value = 0;
    ToFloat(&value);
    return value;
}

template <typename T, int U>
bool Str<T, U>::ToFloat(float* out) const
{
    Str<char> narrow(myBuffer);
    char* end = nullptr;
    double value = strtod(narrow.GetBuffer(), &end);
    *out = static_cast<float>(value);
    return end != narrow.GetBuffer();
}

template <typename T, int U>
void Str<T, U>::Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list measure;
    va_copy(measure, args);
    int length = vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    QV_ASSERT(length >= 0);
    if constexpr (sizeof(T) == 1) {
        Reserve(length);
        int written = vsnprintf(myBuffer, static_cast<size_t>(Capacity()), format, args);
        va_end(args);
        QV_ASSERT(written == length);
        myBuffer[length] = 0;
    } else {
        Str<char> narrow;
        narrow.Reserve(length);
        int written = vsnprintf(narrow.GetWritableBuffer(), static_cast<size_t>(narrow.Capacity()), format, args);
        va_end(args);
        QV_ASSERT(written == length);
        Reserve(length);
        for (int i = 0; i < length; ++i)
            myBuffer[i] = ConvertChar<T>(narrow.GetBuffer()[i]);
        myBuffer[length] = 0;
    }
}

template <typename T, int U>
void Str<T, U>::FormatGrouped(int64_t value, T separator)
{
    T digits[32];
    int n = 0;
    uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    int inGroup = 0;
    do {
        if (inGroup == 3) {
            digits[n++] = separator;
            inGroup = 0;
        }
        digits[n++] = static_cast<T>('0' + magnitude % 10);
        magnitude /= 10;
        ++inGroup;
    } while (magnitude > 0);
    if (value < 0)
        digits[n++] = T('-');
    T text[32];
    for (int i = 0; i < n; ++i)
        text[i] = digits[n - 1 - i];
    text[n] = 0;
    Reserve(n);
    memcpy(myBuffer, text, static_cast<size_t>(n + 1) * sizeof(T));
}

template class Str<char, 0>;
template class Str<char16_t, 0>;

const char* FindNoCase(const char* text, const char* part)
{
    return FindNoCaseText(text, part);
}

const char16_t* FindNoCase(const char16_t* text, const char16_t* part)
{
    return FindNoCaseText(text, part);
}

bool ContainsChar(const char* text, char character)
{
    return ContainsCharText(text, character);
}

bool ContainsChar(const char16_t* text, char16_t character)
{
    return ContainsCharText(text, character);
}

void FormatWithCommas(char* buffer, int size, int value)
{
    if (!buffer || size <= 0)
        return;
    char digits[16];
    snprintf(digits, sizeof digits, "%i", value);
    char text[24];
    int length = static_cast<int>(strlen(digits));
    int first = digits[0] == '-' ? 1 : 0;
    int out = 0;
    for (int i = 0; i < length; ++i) {
        if (i > first && (length - i) % 3 == 0)
            text[out++] = ',';
        text[out++] = digits[i];
    }
    text[out] = 0;
    snprintf(buffer, static_cast<size_t>(size), "%s", text);
}

void NextToken(Str8& out, const char*& cursor, const char* delimiters)
{
    NextTokenText(out, cursor, delimiters);
}

void NextToken(Str16& out, const char16_t*& cursor, const char16_t* delimiters)
{
    NextTokenText(out, cursor, delimiters);
}

uint32_t TextChecksum8(const char* text)
{
    uint32_t a = 1, b = 0;
    if (text) {
        for (; *text; ++text) {
            a += static_cast<unsigned char>(*text);
            b += a;
        }
    }
    return (b % 65521) * 65536 + (a % 65521);
}

uint32_t TextChecksum16(const char16_t* text)
{
    uint32_t a = 1, b = 0;
    if (text) {
        for (; *text; ++text) {
            a += static_cast<uint32_t>(*text & 0xFF);
            b += a;
            a += static_cast<uint32_t>(*text >> 8);
            b += a;
        }
    }
    return (b % 65521) * 65536 + (a % 65521);
}

bool WildcardMatch(const char* text, const char* pattern)
{
    return WildcardMatchText(text, pattern);
}

bool WildcardMatch(const char16_t* text, const char16_t* pattern)
{
    return WildcardMatchText(text, pattern);
}

bool EndsWithText(const char* text, const char* suffix)
{
    return EndsWithTextImpl(text, suffix, false);
}

bool EndsWithTextNoCase(const char* text, const char* suffix)
{
    return EndsWithTextImpl(text, suffix, true);
}

bool EndsWithText(const char16_t* text, const char16_t* suffix)
{
    return EndsWithTextImpl(text, suffix, false);
}

bool EndsWithTextNoCase(const char16_t* text, const char16_t* suffix)
{
    return EndsWithTextImpl(text, suffix, true);
}

void FormatFloat(char* buffer, double value, bool trim)
{
    snprintf(buffer, kFormatFloatSize, "%f", value);
    if (!trim || !strchr(buffer, '.'))
        return;
    int length = static_cast<int>(strlen(buffer));
    while (length > 3 && buffer[length - 1] == '0' && buffer[length - 2] != '.')
        buffer[--length] = 0;
}

int TextLength8(const char* text)
{
    return Len(text);
}

int TextLength16(const char16_t* text)
{
    return Len(text);
}

char16_t UpperChar16(char16_t c)
{
    if (!HasSimpleCaseMap(c))
        return c;
    wint_t mapped = towupper_l(c, CaseLocale());
    return mapped <= 0xFFFF ? static_cast<char16_t>(mapped) : c;
}

char16_t LowerChar16(char16_t c)
{
    if (!HasSimpleCaseMap(c))
        return c;
    wint_t mapped = towlower_l(c, CaseLocale());
    return mapped <= 0xFFFF ? static_cast<char16_t>(mapped) : c;
}

void UpperWide(char16_t* text, int count)
{
    for (int i = 0; text && i < count; ++i)
        text[i] = UpperChar16(text[i]);
}

void LowerWide(char16_t* text, int count)
{
    for (int i = 0; text && i < count; ++i)
        text[i] = LowerChar16(text[i]);
}

bool Base64Encode(Str8& out, const Str8& in)
{
    int count = in.Length();
    int size = Base64EncodedLength(count);
    out.ReserveDiscard(size);
    if (count == 0)
        return true;
    int written = Base64Encode(in.GetBuffer(), count, out.GetWritableBuffer(), size);
    out.GetWritableBuffer()[written] = 0;
    return written == size;
}

bool Base64Decode(Str8& out, const Str8& in)
{
    int count = in.Length();
    out.ReserveDiscard(count + 1);
    if (count == 0)
        return true;
    int written = Base64Decode(count, in.GetBuffer(), out.GetWritableBuffer(), count + 1);
    if (written == 0) {
        out.Clear();
        return false;
    }
    out.GetWritableBuffer()[written] = 0;
    return true;
}

} // namespace qv::common
