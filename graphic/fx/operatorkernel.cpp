#include "graphic/fx/operatorkernel.h"

#include "engine/logic/arithmeticoperators.h"
#include "engine/logic/conversionoperators.h"

#include <cmath>

namespace OperatorKernel {

namespace {

using V = zefVector4;

V Make(float x, float y, float z, float w) { return V::Set(x, y, z, w); }
V Scalar(float f) { return Make(f, 0.0f, 0.0f, 0.0f); }
float Dot4(const V& a, const V& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
float Length4(const V& a) { return std::sqrt(Dot4(a, a)); }
float Guard(float d) { return std::fabs(d) <= kEpsilon ? kEpsilon : d; }
template <typename F>
V Each(const V& a, F f) {
    return Make(f(a.x), f(a.y), f(a.z), f(a.w));
}
template <typename F>
V Each2(const V& a, const V& b, F f) {
    return Make(f(a.x, b.x), f(a.y, b.y), f(a.z, b.z), f(a.w, b.w));
}
float Truncate(float a) { return a >= 0.0f ? std::floor(a) : std::ceil(a); }
float ClampOne(float value, float lo, float hi) {
    const float low = lo >= value ? lo : value;
    return low >= hi ? hi : low;
}
V Normalise4(const V& a) {
    const float length = Length4(a);
    return length > 0.0f ? Make(a.x / length, a.y / length, a.z / length, a.w / length) : a;
}
V QuatMul(const V& a, const V& b) {
    return Make(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
}
V QuatInverse(const V& q) {
    const float n = Dot4(q, q);
    return Make(-q.x / n, -q.y / n, -q.z / n, q.w / n);
}

V Slerp(const V& fromIn, const V& toIn, float interpolation) {
    const float t = interpolation <= 0.0f ? 0.0f : (interpolation >= 1.0f ? 1.0f : interpolation);
    const V from = Normalise4(fromIn);
    const V to = Normalise4(toIn);
    const float c = Dot4(from, to);
    if (c <= -1.0f || c >= 1.0f)
        return to;
    const float theta = std::acos(std::fabs(c));
    if (theta <= kEpsilon)
        return to;
    const float s = c < 0.0f ? -1.0f : 1.0f;
    const float sinTheta = std::sin(theta);
    const float a = std::sin((1.0f - t) * theta) / sinTheta;
    const float b = s * std::sin(t * theta) / sinTheta;
    return Normalise4(Make(from.x * a + to.x * b, from.y * a + to.y * b, from.z * a + to.z * b, from.w * a + to.w * b));
}

V PointOnLines(float d, const V* points) {
    float lengths[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    for (int i = 1; i < 4; ++i) {
        const V delta = Make(points[i].x - points[i - 1].x, points[i].y - points[i - 1].y,
                             points[i].z - points[i - 1].z, points[i].w - points[i - 1].w);
        lengths[i] = lengths[i - 1] + Length4(delta);
    }
    int j = 0;
    while (j < 4 && !(lengths[j] > d))
        ++j;
    if (j == 4)
        return points[3];
    if (j == 0)
        return points[0];
    const float r = d - lengths[j - 1];
    const V dir = Normalise4(Make(points[j].x - points[j - 1].x, points[j].y - points[j - 1].y,
                                  points[j].z - points[j - 1].z, points[j].w - points[j - 1].w));
    return Make(points[j - 1].x + dir.x * r, points[j - 1].y + dir.y * r, points[j - 1].z + dir.z * r,
                points[j - 1].w + dir.w * r);
}

V Rotate(const V& q, const V& v) {
    const float dot = q.x * v.x + q.y * v.y + q.z * v.z;
    const float cx = q.y * v.z - q.z * v.y;
    const float cy = q.z * v.x - q.x * v.z;
    const float cz = q.x * v.y - q.y * v.x;
    const float k = q.w * q.w - 0.5f;
    return Make(2.0f * (dot * q.x + q.w * cx + k * v.x), 2.0f * (dot * q.y + q.w * cy + k * v.y),
                2.0f * (dot * q.z + q.w * cz + k * v.z), 0.0f);
}

void QuaternionToEulerAngles(const V& q, V* out) {
    const double x = q.x, y = q.y, z = q.z, w = q.w;
    const double f = 2.0 * (w * y + x * z);
    const double g = 1.0 - 2.0 * (x * x + y * y);
    const double h = std::sqrt(f * f + g * g);
    const double yaw = h == 0.0 ? 0.0 : std::atan2(f, g);
    const double pitch = std::atan2(2.0 * (w * x - y * z), h);
    const double roll = h == 0.0 ? std::atan2(2.0 * (w * z - x * y), 1.0 - 2.0 * (y * y + z * z))
                                 : std::atan2(2.0 * (w * z + x * y), 1.0 - 2.0 * (x * x + z * z));
    out[0] = Scalar(float(yaw * kDegreesPerRadian));
    out[1] = Scalar(float(pitch * kDegreesPerRadian));
    out[2] = Scalar(float(roll * kDegreesPerRadian));
}

V EulerToQuaternionValue(float yaw, float pitch, float roll) {
    const float a = yaw * kRadiansPerDegree * 0.5f, b = pitch * kRadiansPerDegree * 0.5f,
                c = roll * kRadiansPerDegree * 0.5f;
    const float sa = std::sin(a), ca = std::cos(a), sb = std::sin(b), cb = std::cos(b), sc = std::sin(c),
                cc = std::cos(c);
    return Make(ca * sb * cc + sa * cb * sc, sa * cb * cc - ca * sb * sc, ca * cb * sc - sa * sb * cc,
                ca * cb * cc + sa * sb * sc);
}

V AngleAxis(const V& axis, float degrees) {
    const float length = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
    if (length == 0.0f)
        return Make(0.0f, 0.0f, 0.0f, 1.0f);
    const float half = degrees * kRadiansPerDegree * 0.5f;
    const float s = std::sin(half);
    return Make(axis.x * s, axis.y * s, axis.z * s, std::cos(half));
}

void ToAngleAxis(const V& q, V* out) {
    if (std::fabs(q.x) + std::fabs(q.y) + std::fabs(q.z) <= 0.001f) {
        out[0] = Make(1.0f, 0.0f, 0.0f, 0.0f);
        out[1] = Scalar(0.0f);
        return;
    }
    const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
    out[0] = Make(q.x / length, q.y / length, q.z / length, 0.0f);
    const float w = std::fabs(q.w) > 1.0f ? 1.0f : std::fabs(q.w);
    out[1] = Scalar(float(2.0 * std::acos(double(w)) * kDegreesPerRadian));
}

V VectorsToQuaternionValue(const V& aIn, const V& bIn) {
    const V identity = Make(0.0f, 0.0f, 0.0f, 1.0f);
    const float la = std::sqrt(aIn.x * aIn.x + aIn.y * aIn.y + aIn.z * aIn.z);
    const float lb = std::sqrt(bIn.x * bIn.x + bIn.y * bIn.y + bIn.z * bIn.z);
    if (la <= kEpsilon || lb <= kEpsilon)
        return identity;
    const V a = Make(aIn.x / la, aIn.y / la, aIn.z / la, 0.0f);
    const V b = Make(bIn.x / lb, bIn.y / lb, bIn.z / lb, 0.0f);
    const float d = a.x * b.x + a.y * b.y + a.z * b.z;
    const V c = Make(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f);
    V r = Make(c.x, c.y, c.z, 1.0f + d);
    if (d < 0.0f && c.x * c.x + c.y * c.y + c.z * c.z <= kEpsilon)
        r = Make(1.0f, 0.0f, 0.0f, 0.0f);
    if (std::fabs(r.x) <= kEpsilon && std::fabs(r.y) <= kEpsilon && std::fabs(r.z) <= kEpsilon &&
        std::fabs(r.w) <= kEpsilon)
        return identity;
    return Normalise4(r);
}

} // namespace

bool Compute(ClassID classID, const V* in, V* out, Form form) {
    const V& a = in[0];
    const V& b = in[1];
    switch (classID) {
    case OperatorVectorAdd::kClassID:
        out[0] = Each2(a, b, [](float x, float y) { return x + y; });
        return true;
    case OperatorVectorSub::kClassID:
        out[0] = Each2(a, b, [](float x, float y) { return x - y; });
        return true;
    case OperatorVectorMultiply::kClassID:
        out[0] = Each2(a, b, [](float x, float y) { return x * y; });
        return true;
    case OperatorVectorFloatMultiply::kClassID:
        out[0] = Each(a, [&](float x) { return x * b.x; });
        return true;
    case OperatorFloatAdd::kClassID:
        out[0] = Scalar(a.x + b.x);
        return true;
    case OperatorFloatSub::kClassID:
        out[0] = Scalar(a.x - b.x);
        return true;
    case OperatorFloatMul::kClassID:
        out[0] = Scalar(a.x * b.x);
        return true;
    case OperatorFloatSin::kClassID:
        out[0] = Scalar(std::sin(a.x));
        return true;
    case OperatorFloatCos::kClassID:
        out[0] = Scalar(std::cos(a.x));
        return true;
    case OperatorFloatTan::kClassID:
        out[0] = Scalar(std::tan(a.x));
        return true;
    case OperatorFloatExp::kClassID:
        // The register form raises the magnitude for powers up to 1 + epsilon.
        if (form == Form::Register && b.x - kEpsilon <= 1.0f)
            out[0] = Scalar(std::pow(std::fabs(a.x), b.x));
        else
            out[0] = Scalar(std::pow(a.x, b.x));
        return true;
    case OperatorFloatSquareRoot::kClassID:
        out[0] = Scalar(std::sqrt(form == Form::Register ? std::fabs(a.x) : a.x));
        return true;
    case OperatorFloatDiv::kClassID:
        out[0] = Scalar(a.x / (std::fabs(b.x) <= kEpsilon ? kEpsilon : b.x));
        return true;
    case OperatorCross::kClassID:
        out[0] = Make(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f);
        return true;
    case OperatorDot::kClassID:
        out[0] = Scalar(Dot4(a, b));
        return true;
    case OperatorDistance::kClassID:
        out[0] = Scalar(Length4(Make(b.x - a.x, b.y - a.y, b.z - a.z, b.w - a.w)));
        return true;
    case OperatorVectorAbs::kClassID:
        out[0] = Each(a, [](float x) { return std::fabs(x); });
        return true;
    case OperatorFloatAbs::kClassID:
        out[0] = Scalar(std::fabs(a.x));
        return true;
    case OperatorVectorClamp::kClassID: {
        const V& v = in[2];
        out[0] = Make(ClampOne(v.x, a.x, b.x), ClampOne(v.y, a.y, b.y), ClampOne(v.z, a.z, b.z),
                      ClampOne(v.w, a.w, b.w));
        return true;
    }
    case OperatorFloatClamp::kClassID:
        out[0] = Scalar(ClampOne(in[2].x, a.x, b.x));
        return true;
    case OperatorVectorMin::kClassID:
        out[0] = Each2(a, b, [](float x, float y) { return y >= x ? x : y; });
        return true;
    case OperatorFloatMin::kClassID:
        out[0] = Scalar(b.x >= a.x ? a.x : b.x);
        return true;
    case OperatorVectorMax::kClassID:
        out[0] = Each2(a, b, [](float x, float y) { return y <= x ? x : y; });
        return true;
    case OperatorFloatMax::kClassID:
        out[0] = Scalar(b.x <= a.x ? a.x : b.x);
        return true;
    case OperatorLength::kClassID:
        out[0] = Scalar(Length4(a));
        return true;
    case OperatorVectorNegate::kClassID:
        out[0] = Each(a, [](float x) { return -x; });
        return true;
    case OperatorFloatNegate::kClassID:
        out[0] = Scalar(-a.x);
        return true;
    case OperatorFloatInvert::kClassID:
        out[0] = Scalar(1.0f / Guard(a.x));
        return true;
    case OperatorVectorInvert::kClassID:
        out[0] = Each(a, [](float x) { return 1.0f / Guard(x); });
        return true;
    case OperatorBlendFloats::kClassID:
        out[0] = Scalar(a.x + in[2].x * (b.x - a.x));
        return true;
    case OperatorBlendVectors::kClassID: {
        const float f = in[2].x;
        out[0] = Each2(a, b, [f](float x, float y) { return x + (y - x) * f; });
        return true;
    }
    case OperatorNormalize::kClassID:
        out[0] = Normalise4(a);
        return true;
    case OperatorQuaternionMul::kClassID:
        out[0] = QuatMul(a, b);
        return true;
    case OperatorQuaternionInvert::kClassID:
        out[0] = QuatInverse(a);
        return true;
    case OperatorQuaternionSlerp::kClassID:
        out[0] = Slerp(b, in[2], a.x);
        return true;
    case OperatorPointOnLines::kClassID:
        out[0] = PointOnLines(a.x, in + 1);
        return true;
    case OperatorCeilFloat::kClassID:
        out[0] = Scalar(std::ceil(a.x));
        return true;
    case OperatorCeilVector::kClassID:
        out[0] = Each(a, [](float x) { return std::ceil(x); });
        return true;
    case OperatorFloorFloat::kClassID:
        out[0] = Scalar(std::floor(a.x));
        return true;
    case OperatorFloorVector::kClassID:
        out[0] = Each(a, [](float x) { return std::floor(x); });
        return true;
    case OperatorModuloFloat::kClassID:
        out[0] = Scalar(std::fmod(a.x, Guard(b.x)));
        return true;
    case OperatorFracFloat::kClassID:
    case OperatorTruncateFloat::kClassID:
        out[0] = Scalar(Truncate(a.x));
        return true;
    case OperatorFracVector::kClassID:
    case OperatorTruncateVector::kClassID:
        out[0] = Each(a, Truncate);
        return true;
    case OperatorReciprocalFloat::kClassID:
        out[0] = Scalar(1.0f / a.x);
        return true;
    case OperatorReciprocalVector::kClassID:
        if (std::fabs(a.x) <= kEpsilon && std::fabs(a.y) <= kEpsilon && std::fabs(a.z) <= kEpsilon &&
            std::fabs(a.w) <= kEpsilon)
            out[0] = Make(1.0f / kEpsilon, 1.0f / kEpsilon, 1.0f / kEpsilon, a.w);
        else
            out[0] = Make(1.0f / a.x, 1.0f / a.y, 1.0f / a.z, a.w);
        return true;
    case OperatorSignFloat::kClassID:
        out[0] = Scalar(a.x >= 0.0f ? 1.0f : -1.0f);
        return true;
    case OperatorSignVector::kClassID:
        out[0] = Each(a, [](float x) { return x >= 0.0f ? 1.0f : -1.0f; });
        return true;
    case OperatorStepFloat::kClassID:
        out[0] = Scalar(a.x >= b.x ? 1.0f : 0.0f);
        return true;
    case OperatorStepVector::kClassID:
        out[0] = Each2(a, b, [](float x, float y) { return x >= y ? 1.0f : 0.0f; });
        return true;
    case OperatorModuloVector::kClassID:
        out[0] = Each2(a, b, [](float x, float y) { return std::fmod(x, Guard(y)); });
        return true;
    case OperatorVectorRotate::kClassID:
        out[0] = Rotate(a, b);
        return true;
    // Conversions.
    case VectorToFloat::kClassID:
        out[0] = Scalar(a.x);
        out[1] = Scalar(a.y);
        out[2] = Scalar(a.z);
        out[3] = Scalar(a.w);
        return true;
    case FloatToVector::kClassID:
        out[0] = Make(in[0].x, in[1].x, in[2].x, in[3].x);
        return true;
    case IntegerToFloat::kClassID:
        out[0] = Scalar(float(double(ToWord(a))));
        return true;
    case FloatToInteger::kClassID: {
        // Truncation toward zero to 64 bits, low word kept; outside that range
        // (and for NaN) the conversion has no value: 0.
        const double v = double(a.x);
        const int64_t wide = (v > -9.2e18 && v < 9.2e18) ? int64_t(v) : 0;
        out[0] = FromWord(uint32_t(uint64_t(wide)));
        return true;
    }
    case QuaternionToEuler::kClassID:
        QuaternionToEulerAngles(a, out);
        return true;
    case EulerToQuaternion::kClassID:
        out[0] = EulerToQuaternionValue(in[0].x, in[1].x, in[2].x);
        return true;
    case AngleAxisToQuaternion::kClassID:
        out[0] = AngleAxis(a, b.x);
        return true;
    case QuaternionToAngleAxis::kClassID:
        ToAngleAxis(a, out);
        return true;
    case VectorsToQuaternion::kClassID:
        out[0] = VectorsToQuaternionValue(a, b);
        return true;
    default:
        return false;
    }
}

} // namespace OperatorKernel
