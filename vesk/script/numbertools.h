#pragma once
// The number helpers the player's number code shares: NaN and infinities, safe
// division and modulo, truncation, rounding, and saturating conversions to integers.

#include <cstdint>

namespace Vesk {

namespace NumberTools {
double NotANumber();      // bits 0x7FF8000000000000
double PositiveInfinity();
// 1 for +infinity, -1 for -infinity, 0 otherwise.
int32_t InfinitySign(double x);
bool IsNaN(double x);
bool IsFinite(double x);
// false when their infinity signs differ or either is NaN, else a == b.
bool SameNumber(double a, double b);
// b zero: NaN for a zero (or NaN), else a signed infinity.
double SafeDivide(double a, double b);
// b zero: NaN, else fmod.
double SafeModulo(double a, double b);
double TruncateNumber(double x);
double RoundHalfUp(double x);
double Modulo(double a, double b);
// NaN 0, otherwise truncated and saturated to the signed 32-bit range.
int32_t SaturateToInt32(double x);
// "0x"/"0X" after an optional sign; "0" followed only by octal digits.
bool IsHexText(const char* text);
bool IsOctalText(const char* text);
} // namespace NumberTools

} // namespace Vesk
