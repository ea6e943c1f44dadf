#include "platform/crt/format16.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace Platform {

namespace {

class Writer {
public:
    Writer(char16_t* destination, size_t capacity) : myDestination(destination), myCapacity(capacity) {}
    void Put(char16_t c) {
        if (myCount + 1 < myCapacity)
            myDestination[myCount] = c;
        ++myCount;
    }
    void PutBytes(const char* text, size_t length) {
        for (size_t i = 0; i < length; ++i)
            Put(static_cast<char16_t>(static_cast<unsigned char>(text[i])));
    }
    void Pad(int32_t count) {
        for (int32_t i = 0; i < count; ++i)
            Put(u' ');
    }
    int32_t Finish() {
        if (myCapacity > 0)
            myDestination[myCount < myCapacity ? myCount : myCapacity - 1] = 0;
        return static_cast<int32_t>(myCount);
    }

private:
    char16_t* myDestination;
    size_t myCapacity;
    size_t myCount = 0;
};

size_t Length16(const char16_t* text) {
    size_t n = 0;
    while (text[n])
        ++n;
    return n;
}

enum class Size { None, Char, Short, Long, LongLong, LongDouble, SizeT, IntMax, PtrDiff };

} // namespace

int32_t VFormat16(char16_t* destination, size_t capacity, const char16_t* format, va_list args) {
    Writer out(destination, capacity);
    if (!format)
        return out.Finish();
    for (const char16_t* p = format; *p;) {
        if (*p != u'%') {
            out.Put(*p++);
            continue;
        }
        const char16_t* start = p++;
        // The conversion is rebuilt as an 8-bit specification for the C library.
        char spec[64];
        size_t s = 0;
        spec[s++] = '%';
        bool left = false;
        while (*p == u'-' || *p == u'+' || *p == u' ' || *p == u'#' || *p == u'0') {
            left |= *p == u'-';
            spec[s++] = static_cast<char>(*p++);
        }
        int32_t width = -1;
        if (*p == u'*') {
            width = va_arg(args, int);
            if (width < 0) {
                left = true;
                width = -width;
                spec[s++] = '-';
            }
            ++p;
        } else if (*p >= u'0' && *p <= u'9') {
            width = 0;
            while (*p >= u'0' && *p <= u'9' && width < 100000)
                width = width * 10 + (*p++ - u'0');
            while (*p >= u'0' && *p <= u'9')
                ++p;
        }
        int32_t precision = -1;
        if (*p == u'.') {
            ++p;
            precision = 0;
            if (*p == u'*') {
                precision = va_arg(args, int);
                if (precision < 0)
                    precision = -1;
                ++p;
            } else {
                while (*p >= u'0' && *p <= u'9' && precision < 100000)
                    precision = precision * 10 + (*p++ - u'0');
                while (*p >= u'0' && *p <= u'9')
                    ++p;
            }
        }
        if (width >= 0)
            s += static_cast<size_t>(std::snprintf(spec + s, sizeof spec - s, "%d", width));
        if (precision >= 0)
            s += static_cast<size_t>(std::snprintf(spec + s, sizeof spec - s, ".%d", precision));
        Size size = Size::None;
        switch (*p) {
        case u'h':
            ++p;
            size = Size::Short;
            if (*p == u'h') {
                ++p;
                size = Size::Char;
            }
            break;
        case u'l':
            ++p;
            size = Size::Long;
            if (*p == u'l') {
                ++p;
                size = Size::LongLong;
            }
            break;
        case u'L': ++p; size = Size::LongDouble; break;
        case u'z': ++p; size = Size::SizeT; break;
        case u'j': ++p; size = Size::IntMax; break;
        case u't': ++p; size = Size::PtrDiff; break;
        default: break;
        }
        const char16_t conversion = *p;
        if (conversion == 0) {
            // A lone '%' at the end: kept as written.
            for (const char16_t* q = start; q < p; ++q)
                out.Put(*q);
            break;
        }
        ++p;
        // Formats one value with the rebuilt specification and widens the result.
        auto emit = [&](auto value) {
            char text[512];
            const int n = std::snprintf(text, sizeof text, spec, value);
            if (n <= 0)
                return;
            if (static_cast<size_t>(n) < sizeof text) {
                out.PutBytes(text, static_cast<size_t>(n));
                return;
            }
            std::string wide(static_cast<size_t>(n) + 1, '\0');
            std::snprintf(wide.data(), wide.size(), spec, value);
            out.PutBytes(wide.data(), static_cast<size_t>(n));
        };
        switch (conversion) {
        case u'd':
        case u'i':
        case u'o':
        case u'u':
        case u'x':
        case u'X': {
            const bool isSigned = conversion == u'd' || conversion == u'i';
            spec[s++] = 'j';
            spec[s++] = static_cast<char>(conversion);
            spec[s] = 0;
            if (isSigned) {
                intmax_t v;
                switch (size) {
                case Size::Char: v = static_cast<signed char>(va_arg(args, int)); break;
                case Size::Short: v = static_cast<short>(va_arg(args, int)); break;
                case Size::Long: v = va_arg(args, long); break;
                case Size::LongLong: v = va_arg(args, long long); break;
                case Size::SizeT: v = static_cast<intmax_t>(va_arg(args, size_t)); break;
                case Size::IntMax: v = va_arg(args, intmax_t); break;
                case Size::PtrDiff: v = va_arg(args, ptrdiff_t); break;
                default: v = va_arg(args, int); break;
                }
                emit(v);
            } else {
                uintmax_t v;
                switch (size) {
                case Size::Char: v = static_cast<unsigned char>(va_arg(args, unsigned)); break;
                case Size::Short: v = static_cast<unsigned short>(va_arg(args, unsigned)); break;
                case Size::Long: v = va_arg(args, unsigned long); break;
                case Size::LongLong: v = va_arg(args, unsigned long long); break;
                case Size::SizeT: v = va_arg(args, size_t); break;
                case Size::IntMax: v = va_arg(args, uintmax_t); break;
                case Size::PtrDiff: v = static_cast<uintmax_t>(va_arg(args, ptrdiff_t)); break;
                default: v = va_arg(args, unsigned); break;
                }
                emit(v);
            }
            break;
        }
        case u'e':
        case u'E':
        case u'f':
        case u'F':
        case u'g':
        case u'G':
        case u'a':
        case u'A':
            if (size == Size::LongDouble) {
                spec[s++] = 'L';
                spec[s++] = static_cast<char>(conversion);
                spec[s] = 0;
                emit(va_arg(args, long double));
            } else {
                spec[s++] = static_cast<char>(conversion);
                spec[s] = 0;
                emit(va_arg(args, double));
            }
            break;
        case u'p':
            spec[s++] = 'p';
            spec[s] = 0;
            emit(va_arg(args, void*));
            break;
        case u's':
        case u'S': {
            // 16-bit unless asked for 8-bit (%S or %hs).
            const bool narrow = conversion == u'S' ? size != Size::Long : size == Size::Short;
            const void* arg = va_arg(args, const void*);
            size_t length;
            if (narrow) {
                const char* t = arg ? static_cast<const char*>(arg) : "(null)";
                length = precision >= 0 ? strnlen(t, static_cast<size_t>(precision)) : std::strlen(t);
                const int32_t pad = width > static_cast<int32_t>(length) ? width - static_cast<int32_t>(length) : 0;
                if (!left)
                    out.Pad(pad);
                out.PutBytes(t, length);
                if (left)
                    out.Pad(pad);
            } else {
                const char16_t* t = arg ? static_cast<const char16_t*>(arg) : u"(null)";
                if (precision >= 0) {
                    length = 0;
                    while (length < static_cast<size_t>(precision) && t[length])
                        ++length;
                } else {
                    length = Length16(t);
                }
                const int32_t pad = width > static_cast<int32_t>(length) ? width - static_cast<int32_t>(length) : 0;
                if (!left)
                    out.Pad(pad);
                for (size_t i = 0; i < length; ++i)
                    out.Put(t[i]);
                if (left)
                    out.Pad(pad);
            }
            continue;
        }
        case u'c':
        case u'C': {
            const bool narrow = conversion == u'C' ? size != Size::Long : size == Size::Short;
            const unsigned value = va_arg(args, unsigned);
            const char16_t unit = narrow ? static_cast<char16_t>(value & 0xFF) : static_cast<char16_t>(value);
            const int32_t pad = width > 1 ? width - 1 : 0;
            if (!left)
                out.Pad(pad);
            out.Put(unit);
            if (left)
                out.Pad(pad);
            continue;
        }
        case u'n':
            // Writing through a caller's pointer from a format text is refused.
            (void)va_arg(args, void*);
            continue;
        case u'%':
            out.Put(u'%');
            continue;
        default:
            // Unknown conversions are written as they stand.
            for (const char16_t* q = start; q < p; ++q)
                out.Put(*q);
            continue;
        }
    }
    return out.Finish();
}

int32_t Format16(char16_t* destination, size_t capacity, const char16_t* format, ...) {
    va_list args;
    va_start(args, format);
    const int32_t n = VFormat16(destination, capacity, format, args);
    va_end(args);
    return n;
}

} // namespace Platform
