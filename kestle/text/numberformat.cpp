#include "kestle/text/numberformat.h"

#include <cmath>
#include <cstddef>

namespace Kestle {
namespace {

// Powers of ten 10^0..10^64 and the bias 10^-(p+1) added before truncating
// to p fraction digits (0 for p = 64).
constexpr double kPow10[65] = {
    1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7,
    1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
    1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22, 1e23,
    1e24, 1e25, 1e26, 1e27, 1e28, 1e29, 1e30, 1e31,
    1e32, 1e33, 1e34, 1e35, 1e36, 1e37, 1e38, 1e39,
    1e40, 1e41, 1e42, 1e43, 1e44, 1e45, 1e46, 1e47,
    1e48, 1e49, 1e50, 1e51, 1e52, 1e53, 1e54, 1e55,
    1e56, 1e57, 1e58, 1e59, 1e60, 1e61, 1e62, 1e63,
    1e64};
constexpr double kBias[65] = {
    1e-1, 1e-2, 1e-3, 1e-4, 1e-5, 1e-6, 1e-7, 1e-8,
    1e-9, 1e-10, 1e-11, 1e-12, 1e-13, 1e-14, 1e-15, 1e-16,
    1e-17, 1e-18, 1e-19, 1e-20, 1e-21, 1e-22, 1e-23, 1e-24,
    1e-25, 1e-26, 1e-27, 1e-28, 1e-29, 1e-30, 1e-31, 1e-32,
    1e-33, 1e-34, 1e-35, 1e-36, 1e-37, 1e-38, 1e-39, 1e-40,
    1e-41, 1e-42, 1e-43, 1e-44, 1e-45, 1e-46, 1e-47, 1e-48,
    1e-49, 1e-50, 1e-51, 1e-52, 1e-53, 1e-54, 1e-55, 1e-56,
    1e-57, 1e-58, 1e-59, 1e-60, 1e-61, 1e-62, 1e-63, 1e-64, 0.0};

constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";

uint32_t CheckedRadix(uint32_t radix) {
    radix &= 0xFF;
    return (radix < 2 || radix > 36) ? 10 : radix;
}

template <typename Ch>
Ch* WriteNumber(uint64_t magnitude, bool negative, Ch* destination, uint32_t capacity, uint32_t radix,
                uint32_t maxChars) {
    if (capacity == 0)
        return destination;
    radix = CheckedRadix(radix);
    Ch text[66];
    uint32_t start = 66;
    do {
        text[--start] = static_cast<Ch>(kDigits[magnitude % radix]);
        magnitude /= radix;
    } while (magnitude != 0);
    if (negative)
        text[--start] = static_cast<Ch>('-');
    uint32_t length = 66 - start;
    if (length > maxChars) {
        start += length - maxChars; // keep the lowest-order characters
        length = maxChars;
    }
    if (length > capacity - 1)
        length = capacity - 1;
    for (uint32_t i = 0; i < length; ++i)
        destination[i] = text[start + i];
    destination[length] = 0;
    return destination;
}

constexpr uint32_t kNarrowMax = 63;
constexpr uint32_t kWideMax = 65;

template <typename Ch>
Ch* Signed(int64_t value, Ch* destination, uint32_t capacity, uint32_t radix, uint32_t maxChars) {
    // The magnitude in unsigned arithmetic, so the most negative value prints whole.
    const uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    return WriteNumber(magnitude, value < 0, destination, capacity, radix, maxChars);
}

template <typename Ch>
Ch* Special(Ch* destination, uint32_t capacity, const char* word) {
    uint32_t n = 0;
    while (word[n] != 0)
        ++n;
    if (capacity < n + 1)
        return destination;
    for (uint32_t i = 0; i <= n; ++i)
        destination[i] = static_cast<Ch>(word[i]);
    return destination + n + 1;
}

template <typename Ch>
Ch* FormatDoubleT(double value, Ch* destination, uint32_t capacity, int32_t precision) {
    if (std::isnan(value))
        return Special(destination, capacity, "nan");
    if (std::isinf(value))
        return Special(destination, capacity, "inf");
    if (std::fabs(value) > 1e64)
        return Special(destination, capacity, "toobig");
    if (capacity == 0)
        return destination;
    if (precision < 0)
        precision = 0;
    if (precision > 64)
        precision = 64;

    Ch* out = destination;
    int64_t room = static_cast<int64_t>(capacity) - 2;
    if (value < 0) {
        if (capacity >= 2)
            *out++ = static_cast<Ch>('-');
        value = -value;
        --room;
    }
    value += kBias[precision];
    int32_t n = 0;
    while (n < 65 && kPow10[n] <= value)
        ++n;
    if (n == 0)
        --room;
    if (room <= 0 || n + precision > room) {
        *out = 0;
        return out;
    }
    Ch* digits = out;
    if (n == 0) {
        *out++ = static_cast<Ch>('0');
    } else {
        for (int32_t i = n - 1; i >= 0; --i) {
            int d = static_cast<int>(value / kPow10[i]);
            d = d < 0 ? 0 : (d > 9 ? 9 : d);
            value -= d * kPow10[i];
            *out++ = static_cast<Ch>('0' + d);
        }
    }
    if (precision != 0) {
        *out++ = static_cast<Ch>('.');
        double fraction = value * kPow10[precision];
        for (int32_t i = precision - 1; i >= 0; --i) {
            int d = static_cast<int>(fraction / kPow10[i]);
            d = d < 0 ? 0 : (d > 9 ? 9 : d);
            fraction -= d * kPow10[i];
            *out++ = static_cast<Ch>('0' + d);
        }
        for (int32_t trimmed = 0; trimmed < precision - 1 && out[-1] == '0'; ++trimmed)
            --out;
    }
    *out = 0;
    return digits;
}

template <typename Ch>
void BuildElementFormatT(Ch* destination, int32_t width, int32_t precision, uint32_t count, bool isFloat) {
    constexpr uint32_t kLimit = ElementFormatCapacity - 1;
    uint32_t length = 0;
    auto put = [&](Ch c) {
        if (length < kLimit)
            destination[length++] = c;
    };
    for (uint32_t e = 0; e < count && length < kLimit; ++e) {
        if (e != 0)
            put(static_cast<Ch>(' '));
        put(static_cast<Ch>('%'));
        Ch number[4];
        WriteNumber(static_cast<uint32_t>(width) & 0xFF, false, number, 4, 10, kNarrowMax);
        for (const Ch* p = number; *p != 0; ++p)
            put(*p);
        put(static_cast<Ch>('.'));
        WriteNumber(static_cast<uint32_t>(precision) & 0xFF, false, number, 4, 10, kNarrowMax);
        for (const Ch* p = number; *p != 0; ++p)
            put(*p);
        put(static_cast<Ch>(isFloat ? 'f' : 'g'));
    }
    destination[length] = 0;
}

} // namespace

char* FormatByte(uint32_t value, char* d, uint32_t c, uint32_t radix) {
    return WriteNumber(value & 0xFF, false, d, c, radix, kNarrowMax);
}
char* FormatByte(uint32_t value, char* d, uint32_t c) { return FormatByte(value, d, c, 10); }
char* FormatUnsigned(uint32_t value, char* d, uint32_t c, uint32_t radix) {
    return WriteNumber(value, false, d, c, radix, kNarrowMax);
}
char* FormatUnsigned(uint32_t value, char* d, uint32_t c) { return FormatUnsigned(value, d, c, 10); }
char* FormatUnsigned64(uint64_t value, char* d, uint32_t c, uint32_t radix) {
    return WriteNumber(value, false, d, c, radix, kNarrowMax);
}
char* FormatUnsigned64(uint64_t value, char* d, uint32_t c) { return FormatUnsigned64(value, d, c, 10); }
char* FormatInteger(int32_t value, char* d, uint32_t c, uint32_t radix) {
    return Signed<char>(value, d, c, radix, kNarrowMax);
}
char* FormatInteger(int32_t value, char* d, uint32_t c) { return FormatInteger(value, d, c, 10); }
char* FormatLong(long value, char* d, uint32_t c, uint32_t radix) {
    return Signed<char>(value, d, c, radix, kNarrowMax);
}
char* FormatLong(long value, char* d, uint32_t c) { return FormatLong(value, d, c, 10); }
char* FormatInteger64(int64_t value, char* d, uint32_t c, uint32_t radix) {
    return Signed<char>(value, d, c, radix, kNarrowMax);
}
char* FormatInteger64(int64_t value, char* d, uint32_t c) { return FormatInteger64(value, d, c, 10); }

char16_t* FormatByteWide(uint32_t value, char16_t* d, uint32_t c, uint32_t radix) {
    return WriteNumber(value & 0xFF, false, d, c, radix, kWideMax);
}
char16_t* FormatByteWide(uint32_t value, char16_t* d, uint32_t c) { return FormatByteWide(value, d, c, 10); }
char16_t* FormatUnsignedWide(uint32_t value, char16_t* d, uint32_t c, uint32_t radix) {
    return WriteNumber(value, false, d, c, radix, kWideMax);
}
char16_t* FormatUnsignedWide(uint32_t value, char16_t* d, uint32_t c) {
    return FormatUnsignedWide(value, d, c, 10);
}
char16_t* FormatUnsigned64Wide(uint64_t value, char16_t* d, uint32_t c, uint32_t radix) {
    return WriteNumber(value, false, d, c, radix, kWideMax);
}
char16_t* FormatUnsigned64Wide(uint64_t value, char16_t* d, uint32_t c) {
    return FormatUnsigned64Wide(value, d, c, 10);
}
char16_t* FormatIntegerWide(int32_t value, char16_t* d, uint32_t c, uint32_t radix) {
    return Signed<char16_t>(value, d, c, radix, kWideMax);
}
char16_t* FormatIntegerWide(int32_t value, char16_t* d, uint32_t c) { return FormatIntegerWide(value, d, c, 10); }
char16_t* FormatLongWide(long value, char16_t* d, uint32_t c, uint32_t radix) {
    return Signed<char16_t>(value, d, c, radix, kWideMax);
}
char16_t* FormatLongWide(long value, char16_t* d, uint32_t c) { return FormatLongWide(value, d, c, 10); }
char16_t* FormatInteger64Wide(int64_t value, char16_t* d, uint32_t c, uint32_t radix) {
    return Signed<char16_t>(value, d, c, radix, kWideMax);
}
char16_t* FormatInteger64Wide(int64_t value, char16_t* d, uint32_t c) {
    return FormatInteger64Wide(value, d, c, 10);
}

char* FormatDouble(double value, char* d, uint32_t c, int32_t precision) {
    return FormatDoubleT(value, d, c, precision);
}
char16_t* FormatDoubleWide(double value, char16_t* d, uint32_t c, int32_t precision) {
    return FormatDoubleT(value, d, c, precision);
}

void BuildElementFormat(char* d, int32_t width, int32_t precision, uint32_t count, bool isFloat) {
    BuildElementFormatT(d, width, precision, count, isFloat);
}
void BuildElementFormatWide(char16_t* d, int32_t width, int32_t precision, uint32_t count, bool isFloat) {
    BuildElementFormatT(d, width, precision, count, isFloat);
}

} // namespace Kestle
