#include "vesk/script/numbertools.h"

#include <cmath>
#include <cstring>

namespace Vesk {

namespace NumberTools {

double NotANumber() {
    const uint64_t bits = 0x7FF8000000000000ull;
    double d;
    std::memcpy(&d, &bits, sizeof(d));
    return d;
}

double PositiveInfinity() { return HUGE_VAL; }

int32_t InfinitySign(double x) { return std::isinf(x) ? (x > 0 ? 1 : -1) : 0; }

bool IsNaN(double x) { return std::isnan(x); }

bool IsFinite(double x) { return std::isfinite(x); }

bool SameNumber(double a, double b) {
    if (InfinitySign(a) != InfinitySign(b) || std::isnan(a) || std::isnan(b))
        return false;
    return a == b;
}

double SafeDivide(double a, double b) {
    if (b != 0)
        return a / b;
    if (a == 0 || std::isnan(a))
        return NotANumber();
    return a * PositiveInfinity();
}

double SafeModulo(double a, double b) {
    if (b == 0)
        return NotANumber();
    return std::fmod(a, b);
}

double Modulo(double a, double b) { return std::fmod(a, b); }

double TruncateNumber(double x) { return x < 0 ? -std::floor(-x) : std::floor(x); }

double RoundHalfUp(double x) { return std::floor(x + 0.5); }

int32_t SaturateToInt32(double x) {
    if (std::isnan(x))
        return 0;
    if (x >= 2147483647.0)
        return INT32_MAX;
    if (x <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(x);
}

bool IsHexText(const char* text) {
    if (text == nullptr)
        return false;
    const char* p = text;
    if (*p == '+' || *p == '-')
        ++p;
    return p[0] == '0' && (p[1] == 'x' || p[1] == 'X');
}

bool IsOctalText(const char* text) {
    if (text == nullptr || text[0] != '0' || text[1] == 0)
        return false;
    for (const char* p = text + 1; *p != 0; ++p)
        if (*p < '0' || *p > '7')
            return false;
    return true;
}

} // namespace NumberTools

} // namespace Vesk
