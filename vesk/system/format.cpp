#include "vesk/system/format.h"

#include <cmath>
#include <cstring>
#include <cwctype>

namespace Vesk {

namespace {

template <typename Unit>
size_t TextLength(const Unit* t) {
    size_t n = 0;
    while (t[n] != 0)
        ++n;
    return n;
}

// Digits of value in radix, most significant first, into digits[]; returns count.
template <typename Unit>
size_t Digits(uint64_t value, uint32_t radix, bool upper, Unit* digits) {
    Unit tmp[64];
    size_t n = 0;
    do {
        const uint32_t d = static_cast<uint32_t>(value % radix);
        tmp[n++] = static_cast<Unit>(d < 10 ? '0' + d : (upper ? 'A' : 'a') + d - 10);
        value /= radix;
    } while (value != 0);
    for (size_t i = 0; i < n; ++i)
        digits[i] = tmp[n - 1 - i];
    return n;
}

template <typename Unit>
Unit* IntegerText(uint64_t magnitude, bool negative, Unit* buffer, size_t capacity, uint8_t radix) {
    if (capacity == 0)
        return buffer;
    if (radix < 2 || radix > 36) {
        buffer[0] = 0;
        return buffer;
    }
    Unit text[66];
    size_t n = 0;
    if (negative)
        text[n++] = '-';
    n += Digits(magnitude, radix, false, text + n);
    if (n > capacity - 1)
        n = capacity - 1;
    for (size_t i = 0; i < n; ++i)
        buffer[i] = text[i];
    buffer[n] = 0;
    return buffer;
}

double PowerOfTen(int32_t k) { return std::pow(10.0, static_cast<double>(k)); }

template <typename Unit>
bool WriteWord(Unit* buffer, size_t capacity, const char* word) {
    const size_t n = std::strlen(word);
    if (capacity < n + 1)
        return false;
    for (size_t i = 0; i <= n; ++i)
        buffer[i] = static_cast<Unit>(word[i]);
    return true;
}

template <typename Unit>
Unit* FixedText(double value, Unit* buffer, size_t capacity, int32_t precision) {
    if (capacity == 0)
        return buffer;
    if (precision < 0)
        precision = 0;
    if (std::isnan(value)) {
        WriteWord(buffer, capacity, "nan");
        return buffer;
    }
    if (std::isinf(value)) {
        WriteWord(buffer, capacity, "inf");
        return buffer;
    }
    if (std::fabs(value) > 1e64) {
        WriteWord(buffer, capacity, "toobig");
        return buffer;
    }
    size_t n = 0;
    buffer[0] = 0;
    bool negative = false;
    if (value < 0) {
        negative = true;
        value = -value;
    }
    if (precision < 64)
        value += PowerOfTen(-(precision + 1));
    int32_t integerDigits = 0;
    while (integerDigits <= 64 && value >= PowerOfTen(integerDigits))
        ++integerDigits;
    const size_t needed = size_t(integerDigits) + size_t(precision) + 1 + 1 + (negative ? 1 : 0) +
                          (integerDigits == 0 ? 1 : 0);
    if (negative && capacity > 1) {
        buffer[n++] = '-';
        buffer[n] = 0;
    }
    if (capacity < needed)
        return buffer;
    auto digit = [](double v, double p) {
        double d = std::floor(v / p);
        if (!(d >= 0))
            d = 0;
        if (d > 9)
            d = 9;
        return static_cast<int>(d);
    };
    if (integerDigits == 0) {
        buffer[n++] = '0';
    } else {
        for (int32_t k = integerDigits - 1; k >= 0; --k) {
            const double p = PowerOfTen(k);
            const int d = digit(value, p);
            buffer[n++] = static_cast<Unit>('0' + d);
            value -= d * p;
        }
    }
    if (precision > 0) {
        buffer[n++] = '.';
        double fraction = value * PowerOfTen(precision);
        const size_t first = n;
        for (int32_t k = precision - 1; k >= 0; --k) {
            const double p = PowerOfTen(k);
            const int d = digit(fraction, p);
            buffer[n++] = static_cast<Unit>('0' + d);
            fraction -= d * p;
        }
        // At least one fractional digit stays.
        while (n > first + 1 && buffer[n - 1] == '0')
            --n;
    }
    buffer[n] = 0;
    return buffer;
}

// Bounded output: stores what fits before the terminator slot, counts everything.
template <typename Unit>
struct Output {
    Unit* buffer;
    size_t capacity;
    size_t length = 0;

    void Put(Unit c) {
        if (length + 1 < capacity)
            buffer[length] = c;
        ++length;
    }
    void Put(const Unit* text, size_t n) {
        for (size_t i = 0; i < n; ++i)
            Put(text[i]);
    }
    void Repeat(Unit c, size_t count) {
        size_t room = length + 1 < capacity ? capacity - 1 - length : 0;
        const size_t stored = count < room ? count : room;
        for (size_t i = 0; i < stored; ++i)
            buffer[length + i] = c;
        length += count;
    }
    int32_t Finish() {
        if (capacity != 0)
            buffer[length < capacity - 1 ? length : capacity - 1] = 0;
        return length > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32_t>(length);
    }
};

struct Spec {
    bool left = false;
    bool sign = false;
    char signChar = '+';
    bool alternate = false;
    bool zero = false;
    int32_t width = 0;
    bool hasPrecision = false;
    int32_t precision = 0;
    int length = 0; // 0 none, 1 'h', 2 'l', 3 "ll"
};

int32_t ClampField(int64_t v) {
    if (v < 0)
        return 0;
    return v > kMaxFieldWidth ? kMaxFieldWidth : static_cast<int32_t>(v);
}

// Prints one float or double component list into text (at most capacity - 1).
template <typename Unit>
size_t Components(Unit* text, size_t capacity, const void* pointer, bool isDouble, const int* order, int count,
                  int32_t width, int32_t precision) {
    size_t n = 0;
    const int32_t w = width & 0xFF;
    const int32_t p = precision & 0xFF;
    for (int i = 0; i < count; ++i) {
        const double v = isDouble ? static_cast<const double*>(pointer)[order[i]]
                                  : static_cast<double>(static_cast<const float*>(pointer)[order[i]]);
        Unit number[256];
        FixedText(v, number, sizeof number / sizeof number[0], p);
        const size_t len = TextLength(number);
        if (i > 0 && n + 1 < capacity)
            text[n++] = ' ';
        for (size_t k = len; k < size_t(w) && n + 1 < capacity; ++k)
            text[n++] = ' ';
        for (size_t k = 0; k < len && n + 1 < capacity; ++k)
            text[n++] = number[k];
    }
    text[n] = 0;
    return n;
}

template <typename Unit>
int32_t Format(Unit* buffer, size_t capacity, const Unit* format, va_list args) {
    Output<Unit> out{buffer, capacity};
    if (format == nullptr)
        return out.Finish();
    const Unit* f = format;
    while (*f) {
        if (*f != '%') {
            out.Put(*f++);
            continue;
        }
        ++f;
        Spec s;
        bool plus = false;
        for (;; ++f) {
            if (*f == '-') s.left = true;
            else if (*f == '+') plus = s.sign = true;
            else if (*f == ' ') s.sign = true;
            else if (*f == '#') s.alternate = true;
            else if (*f == '0') s.zero = true;
            else if (*f == '\'') {}
            else break;
        }
        // A '+' anywhere among the flags wins over ' '.
        s.signChar = plus ? '+' : ' ';
        if (*f == '*') {
            ++f;
            const int64_t w = va_arg(args, int);
            if (w < 0) {
                s.left = true;
                s.width = ClampField(-w);
            } else {
                s.width = ClampField(w);
            }
        } else {
            int64_t w = 0;
            while (*f >= '0' && *f <= '9') {
                w = w * 10 + (*f++ - '0');
                if (w > kMaxFieldWidth)
                    w = kMaxFieldWidth;
            }
            s.width = static_cast<int32_t>(w);
        }
        if (*f == '.') {
            ++f;
            if (*f == '*') {
                ++f;
                const int64_t p = va_arg(args, int);
                if (p >= 0) {
                    s.hasPrecision = true;
                    s.precision = ClampField(p);
                }
            } else {
                int64_t p = 0;
                while (*f >= '0' && *f <= '9') {
                    p = p * 10 + (*f++ - '0');
                    if (p > kMaxFieldWidth)
                        p = kMaxFieldWidth;
                }
                s.hasPrecision = true;
                s.precision = static_cast<int32_t>(p);
            }
        }
        if (*f == 'h') {
            s.length = 1;
            ++f;
        } else if (*f == 'l') {
            ++f;
            s.length = 2;
            if (*f == 'l') {
                s.length = 3;
                ++f;
            }
        }
        if (*f == 0)
            break; // the format ends inside a specification
        Unit conv = *f++;
        if (conv == 'D' || conv == 'O' || conv == 'U') {
            conv = static_cast<Unit>(conv - 'A' + 'a');
            if (s.length == 0)
                s.length = 2;
        } else if (conv == 'i') {
            conv = 'd';
        }

        Unit text[512];
        size_t n = 0;      // text length
        size_t prefix = 0; // sign or "0x" at the front of text
        size_t zeros = 0;
        bool padZero = false;
        switch (conv) {
        case '%':
            text[n++] = '%';
            break;
        case 'c':
            text[n++] = static_cast<Unit>(sizeof(Unit) == 1 ? (va_arg(args, int) & 0xFF) : (va_arg(args, int) & 0xFFFF));
            break;
        case 's': {
            const Unit* t = va_arg(args, const Unit*);
            if (t) {
                size_t len = 0;
                while (t[len] != 0 && (!s.hasPrecision || len < size_t(s.precision)))
                    ++len;
                // Long texts go straight out rather than through the item buffer.
                if (!s.left && s.width > 0 && size_t(s.width) > len)
                    out.Repeat(' ', size_t(s.width) - len);
                out.Put(t, len);
                if (s.left && s.width > 0 && size_t(s.width) > len)
                    out.Repeat(' ', size_t(s.width) - len);
            } else if (s.width > 0) {
                out.Repeat(' ', size_t(s.width));
            }
            continue;
        }
        case 'd': case 'u': case 'o': case 'x': case 'X': case 'p': {
            uint64_t magnitude;
            bool negative = false;
            uint32_t radix = 10;
            bool upper = false;
            if (conv == 'p') {
                magnitude = reinterpret_cast<uintptr_t>(va_arg(args, void*));
                radix = 16;
                upper = true;
            } else if (conv == 'd') {
                const int64_t v = s.length == 3 ? va_arg(args, long long) : va_arg(args, int);
                negative = v < 0;
                magnitude = negative ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
            } else {
                magnitude = s.length == 3 ? va_arg(args, unsigned long long) : va_arg(args, unsigned int);
                radix = conv == 'o' ? 8 : conv == 'u' ? 10 : 16;
                upper = conv == 'X';
            }
            if (negative) {
                text[n++] = '-';
            } else if (conv == 'd' && s.sign) {
                text[n++] = static_cast<Unit>(s.signChar);
            } else if ((conv == 'x' || conv == 'X') && s.alternate && magnitude != 0) {
                text[n++] = '0';
                text[n++] = static_cast<Unit>(conv);
            }
            prefix = n;
            int32_t precision = s.hasPrecision ? s.precision : 1;
            if (conv == 'p') {
                precision = 8; // at least 8 digits, whatever was asked
                if (s.hasPrecision && s.precision > 8)
                    precision = s.precision;
            }
            size_t digits = 0;
            if (!(precision == 0 && magnitude == 0))
                digits = Digits(magnitude, radix, upper, text + n);
            if (conv == 'o' && s.alternate && (digits == 0 || text[n] != '0') && precision < int32_t(digits) + 1)
                precision = static_cast<int32_t>(digits) + 1;
            n += digits;
            if (precision > int32_t(digits))
                zeros = size_t(precision) - digits;
            if (s.zero && !s.left && int64_t(s.width) - int64_t(n) - int64_t(zeros) > 0)
                zeros = size_t(s.width) - n;
            padZero = s.zero;
            break;
        }
        case 'f': case 'F': case 'g': case 'G': {
            const double v = va_arg(args, double);
            const int32_t precision = s.hasPrecision ? s.precision : (conv == 'f' || conv == 'F') ? 6 : 8;
            if (s.sign && v > 0)
                text[n++] = static_cast<Unit>(s.signChar);
            FixedText(v, text + n, sizeof text / sizeof text[0] - n, precision);
            n += TextLength(text + n);
            padZero = s.zero;
            break;
        }
        case 'v': case 'm': {
            static const int kVector[4] = {0, 1, 2, 3};
            static const int k22[4] = {0, 2, 1, 3};
            static const int k33[9] = {0, 3, 6, 1, 4, 7, 2, 5, 8};
            static const int k34[12] = {0, 3, 6, 9, 1, 4, 7, 10, 2, 5, 8, 11};
            static const int k44[16] = {0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15};
            const int* order = nullptr;
            int count = 0;
            if (conv == 'v') {
                if (*f >= '2' && *f <= '4') {
                    count = *f++ - '0';
                    order = kVector;
                }
            } else if (*f >= '2' && *f <= '4') {
                const int rows = *f++ - '0';
                const int cols = (*f >= '2' && *f <= '4') ? *f++ - '0' : 0;
                if (rows == 2 && cols == 2) { order = k22; count = 4; }
                else if (rows == 3 && cols == 3) { order = k33; count = 9; }
                else if (rows == 3 && cols == 4) { order = k34; count = 12; }
                else if (rows == 4 && cols == 4) { order = k44; count = 16; }
            }
            if (order == nullptr || (*f != 'f' && *f != 'd'))
                break; // not a form this formatter knows: an empty item, no argument
            const bool isDouble = *f++ == 'd';
            const void* pointer = va_arg(args, const void*);
            const int32_t precision = s.hasPrecision ? s.precision : isDouble ? 8 : 6;
            if (pointer != nullptr)
                n = Components(text, 256, pointer, isDouble, order, count, s.width, precision);
            padZero = s.zero;
            break;
        }
        default:
            out.Put(conv);
            continue;
        }
        const int64_t pad = int64_t(s.width) - int64_t(n) - int64_t(zeros);
        if (!s.left && pad > 0)
            out.Repeat(padZero ? '0' : ' ', size_t(pad));
        out.Put(text, prefix);
        out.Repeat('0', zeros);
        out.Put(text + prefix, n - prefix);
        if (s.left && pad > 0)
            out.Repeat(' ', size_t(pad));
    }
    return out.Finish();
}

template <typename Unit>
size_t Copy(Unit* destination, const Unit* source, size_t count, size_t capacity) {
    if (capacity == 0 || destination == nullptr)
        return 0;
    size_t n = 0;
    if (source != nullptr)
        while (n < count && n < capacity - 1 && source[n] != 0) {
            destination[n] = source[n];
            ++n;
        }
    destination[n] = 0;
    return n;
}

template <typename Unit>
size_t Append(Unit* destination, const Unit* source, size_t count, size_t capacity) {
    if (capacity == 0 || destination == nullptr)
        return 0;
    size_t used = 0;
    while (used < capacity && destination[used] != 0)
        ++used;
    if (used >= capacity - 1)
        return 0;
    return Copy(destination + used, source, count, capacity - used);
}

} // namespace

int32_t FormatTextV(char* buffer, size_t capacity, const char* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    const int32_t n = Format(buffer, capacity, format, copy);
    va_end(copy);
    return n;
}

int32_t FormatText(char* buffer, size_t capacity, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int32_t n = Format(buffer, capacity, format, args);
    va_end(args);
    return n;
}

int32_t FormatWideTextV(char16_t* buffer, size_t capacity, const char16_t* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    const int32_t n = Format(buffer, capacity, format, copy);
    va_end(copy);
    return n;
}

int32_t FormatWideText(char16_t* buffer, size_t capacity, const char16_t* format, ...) {
    va_list args;
    va_start(args, format);
    const int32_t n = Format(buffer, capacity, format, args);
    va_end(args);
    return n;
}

char* ByteToText(uint32_t v, char* b, size_t c, uint8_t r) { return IntegerText<char>(v & 0xFF, false, b, c, r); }
char* UnsignedToText(uint32_t v, char* b, size_t c, uint8_t r) { return IntegerText<char>(v, false, b, c, r); }
char* Unsigned64ToText(uint64_t v, char* b, size_t c, uint8_t r) { return IntegerText<char>(v, false, b, c, r); }
char* SignedToText(int32_t v, char* b, size_t c, uint8_t r) {
    return IntegerText<char>(v < 0 ? 0 - uint64_t(int64_t(v)) : uint64_t(v), v < 0, b, c, r);
}
char* Signed64ToText(int64_t v, char* b, size_t c, uint8_t r) {
    return IntegerText<char>(v < 0 ? 0 - static_cast<uint64_t>(v) : uint64_t(v), v < 0, b, c, r);
}
char* DoubleToFixedText(double v, char* b, size_t c, int32_t p) { return FixedText(v, b, c, p); }
char16_t* ByteToText(uint32_t v, char16_t* b, size_t c, uint8_t r) {
    return IntegerText<char16_t>(v & 0xFF, false, b, c, r);
}
char16_t* UnsignedToText(uint32_t v, char16_t* b, size_t c, uint8_t r) {
    return IntegerText<char16_t>(v, false, b, c, r);
}
char16_t* Unsigned64ToText(uint64_t v, char16_t* b, size_t c, uint8_t r) {
    return IntegerText<char16_t>(v, false, b, c, r);
}
char16_t* SignedToText(int32_t v, char16_t* b, size_t c, uint8_t r) {
    return IntegerText<char16_t>(v < 0 ? 0 - uint64_t(int64_t(v)) : uint64_t(v), v < 0, b, c, r);
}
char16_t* Signed64ToText(int64_t v, char16_t* b, size_t c, uint8_t r) {
    return IntegerText<char16_t>(v < 0 ? 0 - static_cast<uint64_t>(v) : uint64_t(v), v < 0, b, c, r);
}
char16_t* DoubleToFixedText(double v, char16_t* b, size_t c, int32_t p) { return FixedText(v, b, c, p); }

size_t CopyText(char* d, const char* s, size_t n, size_t c) { return Copy(d, s, n, c); }
size_t CopyText(char16_t* d, const char16_t* s, size_t n, size_t c) { return Copy(d, s, n, c); }
size_t CopyTextAll(char* d, const char* s, size_t c) { return Copy(d, s, c, c); }
size_t CopyTextAll(char16_t* d, const char16_t* s, size_t c) { return Copy(d, s, c, c); }
size_t AppendText(char* d, const char* s, size_t n, size_t c) { return Append(d, s, n, c); }
size_t AppendText(char16_t* d, const char16_t* s, size_t n, size_t c) { return Append(d, s, n, c); }

char UppercaseChar(char c) {
    const uint8_t u = static_cast<uint8_t>(c);
    if ((u >= 'a' && u <= 'z') || (u >= 0xE0 && u <= 0xEF) || (u >= 0xF1 && u <= 0xF6) || (u >= 0xF8 && u <= 0xFD))
        return static_cast<char>(u - 0x20);
    return c;
}
char16_t UppercaseChar(char16_t c) { return static_cast<char16_t>(std::towupper(static_cast<wint_t>(c))); }

size_t UppercaseCopy(char* d, const char* s) {
    size_t n = 0;
    for (; s[n]; ++n)
        d[n] = UppercaseChar(s[n]);
    d[n] = 0;
    return n;
}
size_t UppercaseCopy(char16_t* d, const char16_t* s) {
    size_t n = 0;
    for (; s[n]; ++n)
        d[n] = UppercaseChar(s[n]);
    d[n] = 0;
    return n;
}
size_t UppercaseInPlace(char* t) {
    size_t n = 0;
    for (; t[n]; ++n)
        t[n] = UppercaseChar(t[n]);
    return n;
}
size_t UppercaseInPlace(char16_t* t) {
    size_t n = 0;
    for (; t[n]; ++n)
        t[n] = UppercaseChar(t[n]);
    return n;
}

const char* FindChar(const char* text, char c) {
    for (;; ++text) {
        if (*text == c)
            return text;
        if (*text == 0)
            return nullptr;
    }
}
const char16_t* FindChar(const char16_t* text, char16_t c) {
    if (c == 0)
        return nullptr;
    for (; *text; ++text)
        if (*text == c)
            return text;
    return nullptr;
}

const uint8_t* FindDifferentByte(const uint8_t* start, uint8_t value, size_t length) {
    for (size_t i = 0; i < length; ++i)
        if (start[i] != value)
            return start + i;
    return nullptr;
}
const uint8_t* FindDifferentByteBackward(const uint8_t* start, uint8_t value, size_t length) {
    for (size_t i = length; i > 0; --i)
        if (start[i - 1] != value)
            return start + i - 1;
    return nullptr;
}

char* BuildComponentFormat(char buffer[128], int32_t width, int32_t precision, int32_t count, bool floatFlag) {
    char w[12], p[12];
    ByteToText(static_cast<uint32_t>(width), w, sizeof w);
    ByteToText(static_cast<uint32_t>(precision), p, sizeof p);
    buffer[0] = 0;
    for (int32_t i = 0; i < count; ++i) {
        if (i > 0)
            AppendText(buffer, " ", 1, 128);
        AppendText(buffer, "%", 1, 128);
        AppendText(buffer, w, 12, 128);
        AppendText(buffer, ".", 1, 128);
        AppendText(buffer, p, 12, 128);
        AppendText(buffer, floatFlag ? "f" : "g", 1, 128);
    }
    return buffer;
}

char* FormatByteSize(char* buffer, size_t capacity, uint64_t size, const char* suffix, int32_t width) {
    static const char* const kUnits[] = {"", "K", "M", "G", "T", "P"};
    if (capacity == 0 || buffer == nullptr)
        return buffer;
    int index = 0;
    uint64_t divisor = 1;
    while (index < 5 && size >= divisor * 1024) {
        divisor *= 1024;
        ++index;
    }
    const uint64_t whole = size / divisor;
    const uint64_t tenth = (size % divisor) * 10 / divisor;
    char number[48];
    if (tenth != 0)
        FormatText(number, sizeof number, "%llu.%llu", static_cast<unsigned long long>(whole),
                   static_cast<unsigned long long>(tenth));
    else
        Unsigned64ToText(whole, number, sizeof number);
    if (suffix == nullptr)
        suffix = "";
    const char* separator = "";
    if (suffix[0] == ' ') {
        ++suffix;
        separator = " ";
    }
    size_t used = 0;
    const int64_t spaces = int64_t(width) - int64_t(std::strlen(number));
    for (int64_t i = 0; i < spaces && used + 1 < capacity; ++i)
        buffer[used++] = ' ';
    FormatText(buffer + used, capacity - used, "%s%s%s%s", number, separator, kUnits[index], suffix);
    return buffer;
}

} // namespace Vesk
