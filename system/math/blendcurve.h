#pragma once
// Scalar shaping curves from 0 at t = 0 to 1 at t = 1. Small values that users embed or
// build on the stack: the table holds Evaluate only, so they are never deleted through
// the base.

namespace Math {

class BlendCurve {
public:
    virtual float Evaluate(float t) const = 0;

protected:
    BlendCurve() = default;
    BlendCurve(const BlendCurve&) = default;
    BlendCurve& operator=(const BlendCurve&) = default;
    ~BlendCurve() = default;
};

class LinearBlendCurve final : public BlendCurve {
public:
    float Evaluate(float t) const override;
};

// sin(t·pi/2).
class SineBlendCurve final : public BlendCurve {
public:
    float Evaluate(float t) const override;
};

// (1 - cos(pi·t)) / 2.
class CosineBlendCurve final : public BlendCurve {
public:
    float Evaluate(float t) const override;
};

// Distance covered under a speed rising linearly to its peak until a, held until c and
// falling linearly to 0 at 1, scaled so that the whole distance is 1.
class AccelDecelBlendCurve final : public BlendCurve {
public:
    AccelDecelBlendCurve() = default;
    AccelDecelBlendCurve(float accelEnd, float decelStart) : m_accelEnd(accelEnd), m_decelStart(decelStart) {}
    float Evaluate(float t) const override;

    float m_accelEnd = 0.5f;
    float m_decelStart = 0.5f;
};

} // namespace Math
