#pragma once
// Scalar helpers shared by the math types: the C library functions evaluated in
// double and rounded to float once, and the tolerance tests of the geometry code.

#include <climits>
#include <cmath>
#include <cstdint>

namespace Math {

// The tolerance that most geometry tests use for degenerate lengths and parallel tests.
inline constexpr float DefaultEpsilon = 0.0005f;

inline constexpr float Pi = 3.14159265358979323846f;     // 3.1415927
inline constexpr float HalfPi = 1.57079632679489661923f; // 1.5707964
inline constexpr float TwoPi = 6.28318530717958647692f;

inline float Acos(float x) { return static_cast<float>(std::acos(static_cast<double>(x))); }
inline float Asin(float x) { return static_cast<float>(std::asin(static_cast<double>(x))); }
inline float Atan2(float y, float x) {
    return static_cast<float>(std::atan2(static_cast<double>(y), static_cast<double>(x)));
}
inline float Sin(float x) { return static_cast<float>(std::sin(static_cast<double>(x))); }
inline float Cos(float x) { return static_cast<float>(std::cos(static_cast<double>(x))); }
inline float Exp(float x) { return static_cast<float>(std::exp(static_cast<double>(x))); }
inline float Log(float x) { return static_cast<float>(std::log(static_cast<double>(x))); }
inline float Sqrt(float x) { return static_cast<float>(std::sqrt(static_cast<double>(x))); }
inline float Fabs(float x) { return std::fabs(x); }
inline float Pow(float x, float y) {
    return static_cast<float>(std::pow(static_cast<double>(x), static_cast<double>(y)));
}

inline void SinCos(float x, float* s, float* c) {
    *s = Sin(x);
    *c = Cos(x);
}

// b when a >= 0, else c.
inline double Select(double a, double b, double c) { return a >= 0.0 ? b : c; }

// Truncation towards zero; NaN and values outside the 32-bit range give INT32_MIN, the
// integer-indefinite value of the hardware conversion.
inline int32_t ToInt(double x) {
    if (!(x > -2147483649.0 && x < 2147483648.0))
        return INT32_MIN;
    return static_cast<int32_t>(x);
}

inline bool IsWithinAbs(float a, float b) { return std::fabs(a) <= b; }
inline bool IsNearlyEqual(float a, float b, float eps) { return std::fabs(a - b) <= eps; }

// a wrapped into -pi..pi: the nearest even multiple of pi is taken off, and results at
// or beyond the ends are clamped to them (an odd multiple of pi stays +pi or -pi by sign).
void WrapAngleInPlace(float* a);
inline float WrapAngle(float a) {
    WrapAngleInPlace(&a);
    return a;
}

// x, or 0.0001 with x's sign when x lies within 0.0001 of zero.
float ClampAwayFromZero(float x);

// trunc(x·10^n + 0.5) / 10^n. Negative values round half towards zero and lose up to a
// whole unit of the last decimal (-1.0 at 2 decimals gives -0.99): the quantised digests
// depend on exactly this, so it is no general rounding helper.
float RoundToDecimals(float x, int n);

// t < 0.5: 0.5·(2t)^e; otherwise 1 - 0.5·(2(1 - t))^e.
float EaseInOut(float t, float e);
// a^(1/b).
float Root(float a, float b);
// From 1/b at t = 0 through 1 at t = 0.5 to b at t = 1; 1 for b <= 0.
float ScaleFactorCurve(float t, float b);

// Tag for the tolerance form whose bound is twice the given epsilon (formed in double):
// IsNearlyEqual(a, b, Epsilon{0.0005f}) accepts 0.001 per component.
struct Epsilon {
    float value;
    float Bound() const { return static_cast<float>(2.0 * static_cast<double>(value)); }
};

} // namespace Math
