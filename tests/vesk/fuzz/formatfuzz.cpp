// Builds format items from the input and formats each with an argument of the type
// its conversion reads, in both the 8-bit and the UTF-16 formatter.
#include "vesk/fuzz/veskfuzz.h"

#include "vesk/system/format.h"

#include <cstring>
#include <string>

namespace {
int32_t Format(char* b, size_t c, const char* f, ...) {
    va_list a;
    va_start(a, f);
    const int32_t n = Vesk::FormatTextV(b, c, f, a);
    va_end(a);
    return n;
}
int32_t Format(char16_t* b, size_t c, const char16_t* f, ...) {
    va_list a;
    va_start(a, f);
    const int32_t n = Vesk::FormatWideTextV(b, c, f, a);
    va_end(a);
    return n;
}
} // namespace

namespace {

struct Reader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    uint8_t Byte() { return at < size ? data[at++] : 0; }
    bool More() const { return at < size; }
};

template <typename Unit>
void FormatOne(const std::string& spec, char conv, bool isDouble, Reader& in, bool starWidth, bool starPrecision) {
    std::basic_string<Unit> format;
    for (char c : spec)
        format.push_back(static_cast<Unit>(static_cast<unsigned char>(c)));
    Unit out[300];
    const size_t capacity = in.Byte() % (sizeof out / sizeof out[0] + 1);
    const int star1 = static_cast<int8_t>(in.Byte()) * 977;
    const int star2 = static_cast<int8_t>(in.Byte()) * 131;
    static const float vec[16] = {1, -2.5f, 3e10f, -0.0f, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 1e-9f, 2};
    static const double dvec[16] = {1, -2.5, 3e70, -0.0, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 1e-9, 2};
    static const Unit text[] = {'a', 'b', 'c', 'd', 'e', 0};
    uint64_t raw = 0;
    for (int i = 0; i < 8; ++i)
        raw = (raw << 8) | in.Byte();
    double d;
    std::memcpy(&d, &raw, sizeof d);
    const bool ll = spec.find("ll") != std::string::npos;
    auto call = [&](auto value) {
        if (starWidth && starPrecision)
            Format(out, capacity, format.c_str(), star1, star2, value);
        else if (starWidth)
            Format(out, capacity, format.c_str(), star1, value);
        else if (starPrecision)
            Format(out, capacity, format.c_str(), star2, value);
        else
            Format(out, capacity, format.c_str(), value);
    };
    switch (conv) {
    case 'd': case 'i': case 'u': case 'o': case 'x': case 'X': case 'c': case 'D': case 'O': case 'U':
        if (ll)
            call(static_cast<long long>(raw));
        else
            call(static_cast<int>(raw));
        break;
    case 'p': call(reinterpret_cast<void*>(raw)); break;
    case 'f': case 'F': case 'g': case 'G': call(d); break;
    case 's': call(raw & 1 ? static_cast<const Unit*>(nullptr) : text); break;
    case 'v': case 'm':
        if (isDouble)
            call(static_cast<const void*>(dvec));
        else
            call(static_cast<const void*>(vec));
        break;
    default: call(0); break;
    }
}

} // namespace

int VeskFuzzFormat(const uint8_t* data, size_t size) {
    static const char* const kForms[] = {"d", "i", "o", "u", "x", "X", "c", "p", "f", "F", "g", "G", "s", "%",
                                         "e", "D", "O", "U", "v2f", "v3d", "v4f", "m22f", "m33d", "m34f",
                                         "m44d", "v5f", "m23f", "hhd", "q"};
    Reader in{data, size};
    int items = 0;
    while (in.More() && items++ < 64) {
        const uint8_t flags = in.Byte();
        const uint8_t form = in.Byte();
        const uint8_t widthByte = in.Byte();
        const uint8_t precisionByte = in.Byte();
        std::string spec = "x%";
        if (flags & 1) spec += '-';
        if (flags & 2) spec += '+';
        if (flags & 4) spec += ' ';
        if (flags & 8) spec += '#';
        if (flags & 16) spec += '0';
        const bool starWidth = (flags & 32) != 0;
        const bool starPrecision = (flags & 64) != 0;
        if (starWidth)
            spec += '*';
        else if (widthByte & 0x80)
            spec += std::to_string(widthByte & 0x7F);
        if (starPrecision)
            spec += ".*";
        else if (precisionByte & 0x80)
            spec += "." + std::to_string(precisionByte & 0x7F);
        const char* f = kForms[form % (sizeof kForms / sizeof kForms[0])];
        const char conv = f[0];
        if ((flags & 128) && (conv == 'd' || conv == 'u' || conv == 'x'))
            spec += "ll";
        spec += f;
        if (precisionByte & 1)
            spec += "y";
        FormatOne<char>(spec, conv, f[std::strlen(f) - 1] == 'd', in, starWidth, starPrecision);
        FormatOne<char16_t>(spec, conv, f[std::strlen(f) - 1] == 'd', in, starWidth, starPrecision);
    }
    return 0;
}
