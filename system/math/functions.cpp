#include "system/math/functions.h"

namespace Math {

void WrapAngleInPlace(float* a) {
    const double pi = static_cast<double>(Pi);
    const float t = static_cast<float>(static_cast<double>(*a) / pi);
    if (std::fabs(t) > 1.0f) {
        const double m = std::fabs(std::fmod(static_cast<double>(t), 2.0));
        double k;
        if (m == 1.0)
            k = t > 0.0f ? static_cast<double>(t) - 1.0 : static_cast<double>(t) + 1.0;
        else if ((m > 1.0 && t > 0.0f) || (m < 1.0 && t < 0.0f))
            k = std::ceil(static_cast<double>(t));
        else
            k = std::floor(static_cast<double>(t));
        *a = static_cast<float>(static_cast<double>(*a) - k * pi);
    }
    if (*a <= -Pi)
        *a = -Pi;
    else if (*a >= Pi)
        *a = Pi;
}

float ClampAwayFromZero(float x) {
    constexpr float kMin = 0.0001f;
    if (x > kMin || x < -kMin)
        return x;
    return x >= 0.0f ? kMin : -kMin;
}

float RoundToDecimals(float x, int n) {
    const double p = std::pow(10.0, n);
    return static_cast<float>(std::trunc(static_cast<double>(x) * p + 0.5) / p);
}

float EaseInOut(float t, float e) {
    if (t < 0.5f)
        return 0.5f * Pow(2.0f * t, e);
    return 1.0f - 0.5f * Pow(2.0f * (1.0f - t), e);
}

float Root(float a, float b) { return Pow(a, 1.0f / b); }

float ScaleFactorCurve(float t, float b) {
    if (b < 1.0f) {
        // A factor of 0 or below has no curve (and would recurse for ever): no scaling.
        if (!(b > 0.0f))
            return 1.0f;
        return 1.0f / ScaleFactorCurve(t, 1.0f / b);
    }
    float d = (2.0f * t - 1.0f) * (b - 1.0f) + 1.0f;
    if (d < 1.0f)
        d = 1.0f;
    const float u = b - 2.0f * (b - 1.0f) * t;
    return u <= 1.0f ? d : d / u;
}

} // namespace Math
