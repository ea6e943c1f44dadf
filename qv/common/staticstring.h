#pragma once
// A fixed-capacity 8-bit text of N characters held inside the object. Appends and
// formats that do not fit are cut to N − 1 characters; it never allocates, so the
// crash path can use it.

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace qv::common {

template <int N>
class StaticString {
    static_assert(N > 0);

public:
    StaticString() { myBuffer[0] = 0; }
    explicit StaticString(const char* text) { Assign(text); }

    void Clear() { myBuffer[0] = 0; }
    int Length() const { return static_cast<int>(strlen(myBuffer)); }
    static constexpr int Capacity() { return N; }
    bool IsEmpty() const { return myBuffer[0] == 0; }
    const char* GetBuffer() const { return myBuffer; }
    char* GetBuffer() { return myBuffer; }
    operator const char*() const { return myBuffer; }

    void Assign(const char* text)
    {
        myBuffer[0] = 0;
        Append(text);
    }

    void Append(const char* text)
    {
        if (!text)
            return;
        size_t length = strlen(myBuffer);
        size_t room = static_cast<size_t>(N) - 1 - length;
        size_t count = strnlen(text, room);
        memcpy(myBuffer + length, text, count);
        myBuffer[length + count] = 0;
    }

    void Format(const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        va_list args;
        va_start(args, format);
        vsnprintf(myBuffer, N, format, args);
        va_end(args);
    }

    void AppendFormat(const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        size_t length = strlen(myBuffer);
        va_list args;
        va_start(args, format);
        vsnprintf(myBuffer + length, static_cast<size_t>(N) - length, format, args);
        va_end(args);
    }

private:
    char myBuffer[N];
};

} // namespace qv::common
