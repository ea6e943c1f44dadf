#include "kestle/text/format.h"

#include "kestle/text/numberformat.h"
#include "kestle/text/textroutines.h"

#include <cstddef>
#include <cstring>

namespace Kestle {
namespace {

template <typename Ch>
struct Engine;

template <>
struct Engine<char> {
    static constexpr uint32_t kWork = 256;
    static void Upper(char* t) { StrToUpperInPlace(t); }
    static char* Signed32(int32_t v, char* d, uint32_t c) { return FormatInteger(v, d, c, 10); }
    static char* SignedLong(long v, char* d, uint32_t c) { return FormatLong(v, d, c, 10); }
    static char* Signed64(int64_t v, char* d, uint32_t c) { return FormatInteger64(v, d, c, 10); }
    static char* Unsigned32(uint32_t v, char* d, uint32_t c, uint32_t r) { return FormatUnsigned(v, d, c, r); }
    static char* Unsigned64(uint64_t v, char* d, uint32_t c, uint32_t r) { return FormatUnsigned64(v, d, c, r); }
    static char* Double(double v, char* d, uint32_t c, int32_t p) { return FormatDouble(v, d, c, p); }
    static void ElementFormat(char* d, int32_t w, int32_t p, uint32_t n, bool f) { BuildElementFormat(d, w, p, n, f); }
    template <typename... A>
    static int32_t Recurse(char* d, uint32_t c, const char* f, A... a) {
        return Format(d, c, f, a...);
    }
};

template <>
struct Engine<char16_t> {
    static constexpr uint32_t kWork = 512;
    static void Upper(char16_t* t) { WStrToUpper(t, t); }
    static char16_t* Signed32(int32_t v, char16_t* d, uint32_t c) { return FormatIntegerWide(v, d, c, 10); }
    static char16_t* SignedLong(long v, char16_t* d, uint32_t c) { return FormatLongWide(v, d, c, 10); }
    static char16_t* Signed64(int64_t v, char16_t* d, uint32_t c) { return FormatInteger64Wide(v, d, c, 10); }
    static char16_t* Unsigned32(uint32_t v, char16_t* d, uint32_t c, uint32_t r) {
        return FormatUnsignedWide(v, d, c, r);
    }
    static char16_t* Unsigned64(uint64_t v, char16_t* d, uint32_t c, uint32_t r) {
        return FormatUnsigned64Wide(v, d, c, r);
    }
    static char16_t* Double(double v, char16_t* d, uint32_t c, int32_t p) { return FormatDoubleWide(v, d, c, p); }
    static void ElementFormat(char16_t* d, int32_t w, int32_t p, uint32_t n, bool f) {
        BuildElementFormatWide(d, w, p, n, f);
    }
    template <typename... A>
    static int32_t Recurse(char16_t* d, uint32_t c, const char16_t* f, A... a) {
        return FormatWide(d, c, f, a...);
    }
};

template <typename Ch>
size_t Length(const Ch* t) {
    size_t n = 0;
    while (t[n] != 0)
        ++n;
    return n;
}

// Two-digit pairs for the digit loops: no division per digit, two digits a step.
constexpr char kDecimalPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";
constexpr char kHexLower[] = "0123456789abcdef";
constexpr char kHexUpper[] = "0123456789ABCDEF";

constexpr uint64_t kPowersOf10[20] = {1ull,
                                      10ull,
                                      100ull,
                                      1000ull,
                                      10000ull,
                                      100000ull,
                                      1000000ull,
                                      10000000ull,
                                      100000000ull,
                                      1000000000ull,
                                      10000000000ull,
                                      100000000000ull,
                                      1000000000000ull,
                                      10000000000000ull,
                                      100000000000000ull,
                                      1000000000000000ull,
                                      10000000000000000ull,
                                      100000000000000000ull,
                                      1000000000000000000ull,
                                      10000000000000000000ull};

uint32_t BitLength(uint64_t v) { return v ? 64 - static_cast<uint32_t>(__builtin_clzll(v)) : 0; }

// Digits of v in the radix (10, 8 or 16); at least one.
size_t DigitCount(uint64_t v, uint32_t radix) {
    if (v == 0)
        return 1;
    if (radix == 16)
        return (BitLength(v) + 3) / 4;
    if (radix == 8)
        return (BitLength(v) + 2) / 3;
    const uint32_t t = (BitLength(v) * 1233) >> 12; // about log10(2) x bits
    return t + (v >= kPowersOf10[t] ? 1 : 0);
}

// Decimal digits of a 32-bit value backwards from end, two at a time.
template <typename Ch>
Ch* Decimal32(uint32_t v, Ch* end) {
    while (v >= 100) {
        const uint32_t pair = (v % 100) * 2;
        v /= 100;
        *--end = static_cast<Ch>(kDecimalPairs[pair + 1]);
        *--end = static_cast<Ch>(kDecimalPairs[pair]);
    }
    if (v >= 10) {
        *--end = static_cast<Ch>(kDecimalPairs[v * 2 + 1]);
        *--end = static_cast<Ch>(kDecimalPairs[v * 2]);
    } else {
        *--end = static_cast<Ch>('0' + v);
    }
    return end;
}

// Exactly eight decimal digits of v < 10^8.
template <typename Ch>
Ch* Decimal8Digits(uint32_t v, Ch* end) {
    for (int i = 0; i < 4; ++i) {
        const uint32_t pair = (v % 100) * 2;
        v /= 100;
        *--end = static_cast<Ch>(kDecimalPairs[pair + 1]);
        *--end = static_cast<Ch>(kDecimalPairs[pair]);
    }
    return end;
}

// Writes the count digits of v so that they end at end. 32-bit values use 32-bit
// arithmetic; wider ones split off eight digits at a time.
template <typename Ch>
void WriteDigits(uint64_t v, uint32_t radix, bool upper, Ch* end, size_t count) {
    Ch* const begin = end - count;
    if (radix == 10) {
        while (v > 0xFFFFFFFFu) {
            end = Decimal8Digits(static_cast<uint32_t>(v % 100000000u), end);
            v /= 100000000u;
        }
        end = Decimal32(static_cast<uint32_t>(v), end);
    } else if (radix == 16) {
        const char* digits = upper ? kHexUpper : kHexLower;
        do {
            *--end = static_cast<Ch>(digits[v & 15]);
            v >>= 4;
            if (!v)
                break;
            *--end = static_cast<Ch>(digits[v & 15]);
            v >>= 4;
        } while (v);
    } else {
        do {
            *--end = static_cast<Ch>('0' + (v & 7));
            v >>= 3;
            if (!v)
                break;
            *--end = static_cast<Ch>('0' + (v & 7));
            v >>= 3;
        } while (v);
    }
    while (end > begin) // leading zeros of a minimum digit count
        *--end = '0';
}

// Stores what fits below capacity - 1 and counts everything.
template <typename Ch>
class Output {
public:
    Output(Ch* destination, uint32_t capacity) : m_destination(destination), m_capacity(capacity) {}

    void Put(const Ch* text, size_t n) {
        const size_t room = Room();
        const size_t k = n < room ? n : room;
        Ch* to = m_destination + m_position;
        if (k <= 8) { // short runs between conversions: no call
            for (size_t i = 0; i < k; ++i)
                to[i] = text[i];
        } else {
            std::memcpy(to, text, k * sizeof(Ch));
        }
        m_position += n;
    }

    // Room for n characters written by the caller, counted as written; null when
    // they would not all fit (the caller then puts them through Put).
    Ch* Claim(size_t n) {
        if (n > Room())
            return nullptr;
        Ch* p = m_destination + m_position;
        m_position += n;
        return p;
    }

    void Fill(Ch c, int64_t n) {
        if (n <= 0)
            return;
        const size_t room = Room();
        const size_t k = static_cast<uint64_t>(n) < room ? static_cast<size_t>(n) : room;
        for (size_t i = 0; i < k; ++i)
            m_destination[m_position + i] = c;
        m_position += static_cast<uint64_t>(n);
    }

    int32_t Finish() {
        if (m_capacity != 0) {
            const uint64_t last = m_capacity - 1;
            m_destination[m_position < last ? m_position : last] = 0;
        }
        return m_position > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32_t>(m_position);
    }

private:
    size_t Room() const {
        if (m_capacity == 0 || m_position >= m_capacity - 1u)
            return 0;
        return static_cast<size_t>(m_capacity - 1u - m_position);
    }

    Ch* m_destination;
    uint32_t m_capacity;
    uint64_t m_position = 0;
};

enum class LengthModifier { None, H, L, LL };

struct Spec {
    bool left = false;
    bool sign = false;
    bool plus = false;
    bool alternate = false;
    bool zero = false;
    int64_t width = 0;
    bool hasPrecision = false;
    int64_t precision = 0;
    LengthModifier length = LengthModifier::None;
};

// Memory order of the elements as printed: matrices column by column.
struct Shape {
    uint32_t count;
    uint8_t order[16];
};
constexpr Shape kV2{2, {0, 1}};
constexpr Shape kV3{3, {0, 1, 2}};
constexpr Shape kV4{4, {0, 1, 2, 3}};
constexpr Shape kM22{4, {0, 2, 1, 3}};
constexpr Shape kM33{9, {0, 3, 6, 1, 4, 7, 2, 5, 8}};
constexpr Shape kM34{12, {0, 3, 6, 9, 1, 4, 7, 10, 2, 5, 8, 11}};
constexpr Shape kM44{16, {0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15}};

template <typename Ch>
class Formatter {
    using E = Engine<Ch>;

public:
    Formatter(Ch* destination, uint32_t capacity, va_list* args) : m_out(destination, capacity), m_args(args) {}

    int32_t Run(const Ch* f) {
        if (f == nullptr)
            return m_out.Finish();
        while (*f != 0) {
            if (*f != '%') {
                const Ch* run = f;
                while (*f != 0 && *f != '%')
                    ++f;
                m_out.Put(run, static_cast<size_t>(f - run));
                continue;
            }
            ++f;
            f = Conversion(f);
        }
        return m_out.Finish();
    }

private:
    static bool IsDigit(Ch c) { return c >= '0' && c <= '9'; }

    static int64_t Digits(const Ch*& f) {
        int64_t v = 0;
        while (IsDigit(*f)) {
            v = v * 10 + (*f - '0');
            if (v > 0x7FFFFFFF)
                v = 0x7FFFFFFF;
            ++f;
        }
        return v;
    }

    // Reads one specification after '%' and returns where scanning resumes.
    const Ch* Conversion(const Ch* f) {
        Spec s;
        for (;; ++f) {
            const Ch c = *f;
            if (c == '0')
                s.zero = true;
            else if (c == '-')
                s.left = true;
            else if (c == '+')
                s.sign = s.plus = true;
            else if (c == ' ')
                s.sign = true;
            else if (c == '#')
                s.alternate = true;
            else if (c != '\'')
                break;
        }
        if (*f == '*') {
            const int64_t w = va_arg(*m_args, int);
            if (w < 0) {
                s.left = true;
                s.width = -w;
            } else {
                s.width = w;
            }
            ++f;
        } else {
            s.width = Digits(f);
        }
        if (*f == '.') {
            ++f;
            s.hasPrecision = true;
            if (*f == '*') {
                const int p = va_arg(*m_args, int);
                if (p < 0)
                    s.hasPrecision = false;
                else
                    s.precision = p;
                ++f;
            } else {
                s.precision = Digits(f);
            }
        }
        if (*f == 'h') {
            s.length = LengthModifier::H;
            ++f;
        } else if (*f == 'l') {
            ++f;
            s.length = LengthModifier::L;
            if (*f == 'l') {
                s.length = LengthModifier::LL;
                ++f;
            }
        }
        Ch conv = *f;
        if (conv == 0)
            return f; // a lone '%' at the end prints nothing
        ++f;
        switch (conv) {
        case 'D':
        case 'O':
        case 'U':
            s.length = LengthModifier::L;
            conv = static_cast<Ch>(conv - 'A' + 'a');
            Integer(s, conv);
            return f;
        case 'i':
            Integer(s, 'd');
            return f;
        case 'd':
        case 'u':
        case 'o':
        case 'x':
        case 'X':
        case 'p':
            Integer(s, conv);
            return f;
        case 's':
            String(s);
            return f;
        case 'c': {
            const Ch c = static_cast<Ch>(va_arg(*m_args, int));
            Assemble(s, &c, 1, 0, 0, ' ');
            return f;
        }
        case '%': {
            const Ch c = '%';
            Assemble(s, &c, 1, 0, 0, ' ');
            return f;
        }
        case 'f':
        case 'F':
        case 'g':
        case 'G':
            Float(s, conv == 'f' || conv == 'F' ? 6 : 8);
            return f;
        case 'v':
        case 'q':
        case 'm':
            return Vector(s, conv, f);
        default:
            m_out.Put(&conv, 1);
            return f;
        }
    }

    // Unless left-justified, padding first (zeros when zero padding is in
    // force); the prefix goes before any precision zeros.
    void Assemble(const Spec& s, const Ch* text, size_t length, size_t prefix, int64_t zeros, Ch pad) {
        const int64_t padding = s.width - static_cast<int64_t>(length) - (zeros > 0 ? zeros : 0);
        if (!s.left)
            m_out.Fill(pad, padding);
        if (zeros > 0) {
            m_out.Put(text, prefix);
            m_out.Fill('0', zeros);
            m_out.Put(text + prefix, length - prefix);
        } else {
            m_out.Put(text, length);
        }
        if (s.left)
            m_out.Fill(' ', padding);
    }

    void Integer(Spec& s, Ch conv) {
        Ch prefixText[2];
        size_t prefix = 0;
        uint64_t magnitude;
        uint32_t radix = 10;
        const bool wide = s.length == LengthModifier::LL || s.length == LengthModifier::L;
        bool upper = false;
        uint32_t minimumDigits = 0;
        if (conv == 'd') {
            int64_t v;
            if (s.length == LengthModifier::LL)
                v = va_arg(*m_args, long long);
            else if (s.length == LengthModifier::L)
                v = va_arg(*m_args, long);
            else
                v = va_arg(*m_args, int);
            if (!wide)
                v = static_cast<int32_t>(v);
            if (v < 0)
                prefixText[prefix++] = '-';
            else if (s.sign)
                prefixText[prefix++] = s.plus ? '+' : ' ';
            magnitude = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
        } else if (conv == 'p') {
            magnitude = va_arg(*m_args, uintptr_t);
            radix = 16;
            upper = true;
            minimumDigits = 8;
        } else {
            if (s.length == LengthModifier::LL)
                magnitude = va_arg(*m_args, unsigned long long);
            else if (s.length == LengthModifier::L)
                magnitude = va_arg(*m_args, unsigned long);
            else
                magnitude = va_arg(*m_args, unsigned int);
            radix = conv == 'u' ? 10 : (conv == 'o' ? 8 : 16);
            upper = conv == 'X';
            if ((conv == 'x' || conv == 'X') && s.alternate && magnitude != 0) {
                prefixText[prefix++] = '0';
                prefixText[prefix++] = conv;
            }
        }
        const bool isZero = magnitude == 0;
        size_t count = 0;
        if (!(isZero && s.hasPrecision && s.precision == 0)) {
            count = DigitCount(magnitude, radix);
            if (count < minimumDigits)
                count = minimumDigits;
        }

        int64_t precision = s.hasPrecision ? s.precision : 1;
        if (conv == 'o' && s.alternate && (count == 0 || !isZero)) {
            const int64_t need = static_cast<int64_t>(count) + 1;
            if (precision < need)
                precision = need;
        }
        int64_t zeros = precision - static_cast<int64_t>(count);
        if (s.zero && !s.left) {
            const int64_t fill = s.width - static_cast<int64_t>(prefix) - static_cast<int64_t>(count);
            if (fill > zeros)
                zeros = fill;
        }
        if (s.width == 0 && zeros <= 0) { // the usual case: sign or prefix, then the digits
            if (prefix != 0)
                m_out.Put(prefixText, prefix);
            PutDigits(magnitude, radix, upper, count);
            return;
        }
        // Unless left-justified, padding first (zeros when zero padding is in
        // force); the prefix goes before any precision zeros.
        const int64_t padding = s.width - static_cast<int64_t>(prefix + count) - (zeros > 0 ? zeros : 0);
        if (!s.left)
            m_out.Fill(s.zero ? '0' : ' ', padding);
        m_out.Put(prefixText, prefix);
        m_out.Fill('0', zeros);
        PutDigits(magnitude, radix, upper, count);
        if (s.left)
            m_out.Fill(' ', padding);
    }

    // Digits go straight into the destination when they fit.
    void PutDigits(uint64_t magnitude, uint32_t radix, bool upper, size_t count) {
        if (count == 0)
            return;
        Ch* into = m_out.Claim(count);
        Ch spill[24];
        Ch* end = (into ? into : spill) + count;
        WriteDigits(magnitude, radix, upper, end, count);
        if (!into)
            m_out.Put(spill, count);
    }

    void String(const Spec& s) {
        const Ch* text = va_arg(*m_args, const Ch*);
        if (text == nullptr) {
            Assemble(s, nullptr, 0, 0, 0, ' ');
            return;
        }
        size_t n = 0;
        if (s.hasPrecision) {
            while (static_cast<int64_t>(n) < s.precision && text[n] != 0)
                ++n;
        } else {
            n = Length(text);
        }
        Assemble(s, text, n, 0, 0, ' ');
    }

    void Float(const Spec& s, int64_t defaultPrecision) {
        const double v = va_arg(*m_args, double);
        Ch text[E::kWork];
        uint32_t signLength = 0;
        if (s.sign && v > 0)
            text[signLength++] = s.plus ? '+' : ' ';
        text[signLength] = 0;
        const int64_t precision = s.hasPrecision ? s.precision : defaultPrecision;
        E::Double(v, text + signLength, E::kWork - signLength,
                  static_cast<int32_t>(precision > 0x7FFFFFFF ? 0x7FFFFFFF : precision));
        Assemble(s, text, Length(text), 0, 0, s.zero ? '0' : ' ');
    }

    // Shape and element letters follow the conversion letter; a letter outside
    // the table prints nothing, reads no argument, and scanning resumes after it.
    const Ch* Vector(const Spec& s, Ch conv, const Ch* f) {
        auto skip = [](const Ch* p) { return *p != 0 ? p + 1 : p; };
        const Shape* shape = nullptr;
        if (conv == 'q') {
            shape = &kV4;
        } else if (conv == 'v') {
            if (*f == '2')
                shape = &kV2;
            else if (*f == '3')
                shape = &kV3;
            else if (*f == '4')
                shape = &kV4;
            else
                return skip(f);
            ++f;
        } else {
            const Ch rows = *f;
            if (rows != '2' && rows != '3' && rows != '4')
                return skip(f);
            ++f;
            const Ch cols = *f;
            if (rows == '2' && cols == '2')
                shape = &kM22;
            else if (rows == '3' && cols == '3')
                shape = &kM33;
            else if (rows == '3' && cols == '4')
                shape = &kM34;
            else if (rows == '4' && cols == '4')
                shape = &kM44;
            else
                return skip(f);
            ++f;
        }
        const Ch element = *f;
        if (element != 'f' && element != 'd')
            return skip(f);
        ++f;

        const void* data = va_arg(*m_args, const void*);
        double e[16] = {};
        for (uint32_t i = 0; i < shape->count; ++i) {
            const uint32_t at = shape->order[i];
            if (element == 'f') {
                float x;
                std::memcpy(&x, static_cast<const char*>(data) + at * sizeof(float), sizeof x);
                e[i] = x;
            } else {
                std::memcpy(&e[i], static_cast<const char*>(data) + at * sizeof(double), sizeof(double));
            }
        }
        const int64_t precision = s.hasPrecision ? s.precision : (element == 'f' ? 6 : 8);
        Ch format[ElementFormatCapacity];
        E::ElementFormat(format, static_cast<int32_t>(s.width), static_cast<int32_t>(precision), shape->count,
                         element == 'f');
        Ch text[256];
        E::Recurse(text, 256, format, e[0], e[1], e[2], e[3], e[4], e[5], e[6], e[7], e[8], e[9], e[10], e[11],
                   e[12], e[13], e[14], e[15]);
        Assemble(s, text, Length(text), 0, 0, s.zero ? '0' : ' ');
        return f;
    }

    Output<Ch> m_out;
    va_list* m_args;
};

} // namespace

int32_t VFormat(char* destination, uint32_t capacity, const char* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    const int32_t n = Formatter<char>(destination, capacity, &copy).Run(format);
    va_end(copy);
    return n;
}

int32_t VFormatWide(char16_t* destination, uint32_t capacity, const char16_t* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    const int32_t n = Formatter<char16_t>(destination, capacity, &copy).Run(format);
    va_end(copy);
    return n;
}

int32_t Format(char* destination, uint32_t capacity, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int32_t n = VFormat(destination, capacity, format, args);
    va_end(args);
    return n;
}

int32_t FormatWide(char16_t* destination, uint32_t capacity, const char16_t* format, ...) {
    va_list args;
    va_start(args, format);
    const int32_t n = VFormatWide(destination, capacity, format, args);
    va_end(args);
    return n;
}

} // namespace Kestle
