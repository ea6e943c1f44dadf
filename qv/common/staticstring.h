#pragma once
// Fixed-capacity texts of N characters held inside the object: StaticString (8-bit) and
// StaticLocString (16-bit UTF-16). They never allocate.
//
// Assign, Append, Format, SetLength and Replace treat N or more characters as a bug
// (QV_ASSERT). The Cut forms (AssignCut, AppendCut, FormatCut, AppendFormatCut) keep
// the first N - 1 characters instead and never fail; the crash path uses only those.
//
// Width conversion as in Str: bytes widen as unsigned, 16-bit units of 256 and above
// become spaces. The 16-bit Format takes an 8-bit printf format and widens the result.

#include <cstdarg>
#include <cstdio>
#include <cstdint>
#include <cstring>

#include "qv/common/assert.h"

namespace qv::common {

template <typename C, int N>
class BasicStaticString {
    static_assert(N > 0);
    static_assert(sizeof(C) == 1 || sizeof(C) == 2);

public:
    using Char = C;

    BasicStaticString() { myBuffer[0] = 0; }
    explicit BasicStaticString(const char* text) { Assign(text); }
    explicit BasicStaticString(const char16_t* text) { Assign(text); }
    BasicStaticString(const BasicStaticString& other) { Assign(other.myBuffer); }
    BasicStaticString& operator=(const BasicStaticString& other)
    {
        Assign(other.myBuffer);
        return *this;
    }
    BasicStaticString& operator=(const char* text)
    {
        Assign(text);
        return *this;
    }
    BasicStaticString& operator=(const char16_t* text)
    {
        Assign(text);
        return *this;
    }

    void Clear() { myBuffer[0] = 0; }
    int Length() const
    {
        int n = 0;
        while (n < N && myBuffer[n])
            ++n;
        return n;
    }
    static constexpr int Capacity() { return N; }
    bool IsEmpty() const { return myBuffer[0] == 0; }
    const C* GetBuffer() const { return myBuffer; }
    C* GetBuffer() { return myBuffer; }
    operator const C*() const { return myBuffer; }

    C& operator[](int index)
    {
        QV_ASSERT(static_cast<unsigned>(index) < static_cast<unsigned>(N));
        return myBuffer[index];
    }
    C operator[](int index) const
    {
        QV_ASSERT(static_cast<unsigned>(index) < static_cast<unsigned>(N));
        return myBuffer[index];
    }

    void SetLength(int n)
    {
        QV_ASSERT(n >= 0 && n < N);
        myBuffer[n] = 0;
    }

    void Assign(const char* text) { AssignText(text); }
    void Assign(const char16_t* text) { AssignText(text); }
    void Append(const char* text) { AppendText(text); }
    void Append(const char16_t* text) { AppendText(text); }
    void AssignCut(const char* text) { AssignCutText(text); }
    void AssignCut(const char16_t* text) { AssignCutText(text); }
    void AppendCut(const char* text) { AppendCutText(text); }
    void AppendCut(const char16_t* text) { AppendCutText(text); }

    void Format(const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        va_list args;
        va_start(args, format);
        FormatAt(0, true, format, args);
        va_end(args);
    }
    void FormatCut(const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        va_list args;
        va_start(args, format);
        FormatAt(0, false, format, args);
        va_end(args);
    }
    void AppendFormatCut(const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        va_list args;
        va_start(args, format);
        FormatAt(Length(), false, format, args);
        va_end(args);
    }

    // Replaces every non-overlapping occurrence of old from the left; the number
    // replaced. The result must stay below N characters.
    int Replace(const C* old, const C* replacement)
    {
        int n = TextLength(old);
        QV_ASSERT(n > 0);
        int r = TextLength(replacement);
        int length = Length();
        int count = 0;
        for (int i = Find(old, 0); i >= 0; i = Find(old, i + n))
            ++count;
        if (count == 0)
            return 0;
        QV_ASSERT(int64_t(length) + int64_t(r - n) * count < N);
        BasicStaticString copy(*this);
        int out = 0, from = 0;
        for (int i = copy.Find(old, 0); i >= 0; i = copy.Find(old, i + n)) {
            for (int k = from; k < i; ++k)
                myBuffer[out++] = copy.myBuffer[k];
            for (int k = 0; k < r; ++k)
                myBuffer[out++] = replacement[k];
            from = i + n;
        }
        for (int k = from; k < length; ++k)
            myBuffer[out++] = copy.myBuffer[k];
        myBuffer[out] = 0;
        return count;
    }

    int Compare(const C* text) const
    {
        const C* a = myBuffer;
        const C* b = text ? text : EmptyText();
        for (;; ++a, ++b) {
            unsigned x = Code(*a), y = Code(*b);
            if (x != y)
                return x < y ? -1 : 1;
            if (x == 0)
                return 0;
        }
    }
    bool operator==(const BasicStaticString& other) const { return Compare(other.myBuffer) == 0; }
    bool operator==(const C* text) const { return Compare(text) == 0; }

    bool StartsWith(const C* text) const
    {
        int n = TextLength(text);
        return n <= Length() && memcmp(myBuffer, text, static_cast<size_t>(n) * sizeof(C)) == 0;
    }
    bool EndsWith(const C* text) const
    {
        int n = TextLength(text), length = Length();
        return n <= length && memcmp(myBuffer + length - n, text, static_cast<size_t>(n) * sizeof(C)) == 0;
    }

    // -1 when absent or when start lies past the end.
    int Find(const C* text, int start = 0) const
    {
        int length = Length();
        if (!text || start < 0 || start > length)
            return -1;
        int n = TextLength(text);
        for (int i = start; i + n <= length; ++i) {
            if (memcmp(myBuffer + i, text, static_cast<size_t>(n) * sizeof(C)) == 0)
                return i;
        }
        return -1;
    }
    int FindChar(C character, int start = 0) const
    {
        int length = Length();
        if (start < 0)
            start = 0;
        for (int i = start; i < length; ++i) {
            if (myBuffer[i] == character)
                return i;
        }
        return -1;
    }
    int ReverseFindChar(C character) const
    {
        for (int i = Length() - 1; i >= 0; --i) {
            if (myBuffer[i] == character)
                return i;
        }
        return -1;
    }

private:
    template <typename S>
    void AssignText(const S* text)
    {
        if (static_cast<const void*>(text) == static_cast<const void*>(myBuffer))
            return;
        QV_ASSERT(TextLength(text) < N);
        AssignCutText(text);
    }
    template <typename S>
    void AppendText(const S* text)
    {
        QV_ASSERT(int64_t(Length()) + TextLength(text) < N);
        AppendCutText(text);
    }

    template <typename S>
    void AssignCutText(const S* text)
    {
        if (static_cast<const void*>(text) == static_cast<const void*>(myBuffer))
            return;
        myBuffer[0] = 0;
        AppendCutText(text);
    }
    template <typename S>
    void AppendCutText(const S* text)
    {
        if (!text)
            return;
        int length = Length();
        int i = 0;
        for (; length + i < N - 1 && text[i]; ++i)
            myBuffer[length + i] = Convert(text[i]);
        myBuffer[length + i] = 0;
    }

    template <typename S>
    static int TextLength(const S* text)
    {
        if (!text)
            return 0;
        int n = 0;
        while (text[n])
            ++n;
        return n;
    }
    template <typename S>
    static unsigned Code(S c)
    {
        if constexpr (sizeof(S) == 1)
            return static_cast<unsigned char>(c);
        else
            return static_cast<uint16_t>(c);
    }
    template <typename S>
    static C Convert(S c)
    {
        unsigned code = Code(c);
        if constexpr (sizeof(C) == 1)
            return static_cast<C>(code < 256 ? code : ' ');
        else
            return static_cast<C>(code);
    }
    static const C* EmptyText()
    {
        static constexpr C kEmpty[1] = {0};
        return kEmpty;
    }

    // strict: more than N - 1 characters is a bug; otherwise the output is cut.
    void FormatAt(int at, bool strict, const char* format, va_list args)
    {
        va_list measure;
        va_copy(measure, args);
        int length = vsnprintf(nullptr, 0, format, measure);
        va_end(measure);
        QV_ASSERT(length >= 0);
        if (strict)
            QV_ASSERT(at + length < N);
        if constexpr (sizeof(C) == 1) {
            int written = vsnprintf(myBuffer + at, static_cast<size_t>(N - at), format, args);
            if (strict)
                QV_ASSERT(written == length);
        } else {
            char narrow[N];
            int written = vsnprintf(narrow, static_cast<size_t>(N - at), format, args);
            if (strict)
                QV_ASSERT(written == length);
            int i = 0;
            for (; at + i < N - 1 && narrow[i]; ++i)
                myBuffer[at + i] = Convert(narrow[i]);
            myBuffer[at + i] = 0;
        }
    }

    C myBuffer[N];
};

template <int N>
using StaticString = BasicStaticString<char, N>;
template <int N>
using StaticLocString = BasicStaticString<char16_t, N>;

} // namespace qv::common
