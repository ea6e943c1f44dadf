#include "system/math/blendcurve.h"

#include "system/math/functions.h"

namespace Math {

float LinearBlendCurve::Evaluate(float t) const { return t; }

float SineBlendCurve::Evaluate(float t) const { return Sin(t * HalfPi); }

float CosineBlendCurve::Evaluate(float t) const {
    const float c = Cos(t * Pi);
    return static_cast<float>(1.0 - (static_cast<double>(c) + 1.0) * 0.5);
}

float AccelDecelBlendCurve::Evaluate(float t) const {
    const double a = m_accelEnd, c = m_decelStart, x = t;
    const double v = static_cast<float>(2.0 / (c - a + 1.0));
    double r;
    if (x < a)
        r = v * x * x * 0.5 / a;
    else if (x <= c)
        r = (x - a) * v + a * v * 0.5;
    else
        r = (v - (x - c) * v / (1.0 - c) * 0.5) * (x - c) + ((c - a) * v + a * v * 0.5);
    return static_cast<float>(r);
}

} // namespace Math
