#pragma once
// What the arithmetic and conversion operator nodes compute, shared by the
// effect runtime's two evaluators: the direct one (walking pins) and the
// register one (running compiled operations). Values travel as four floats:
// a float in x, an integer word in x's bits, vectors and quaternions whole.

#include "engine/object/propertytype.h"
#include "system/math/vector4.h"

#include <cstdint>
#include <cstring>

namespace OperatorKernel {

// The guard of divisions and inversions (0x3A03126F).
inline constexpr float kEpsilon = 0.0005f;
// Degrees per radian and radians per degree as the conversions use them.
inline constexpr double kDegreesPerRadian = 57.29577791868205;
inline constexpr float kRadiansPerDegree = 0.017453293005625408f;

inline zefVector4 FromWord(uint32_t word) {
    float f;
    std::memcpy(&f, &word, 4);
    return zefVector4::Set(f, 0.0f, 0.0f, 0.0f);
}
inline uint32_t ToWord(const zefVector4& v) {
    uint32_t word;
    std::memcpy(&word, &v.x, 4);
    return word;
}

enum class Form { Direct, Register };

// Computes the node class's outputs (in member order) from its inputs (in
// member order). False when the class has no case here.
bool Compute(ClassID classID, const zefVector4* inputs, zefVector4* outputs, Form form);

} // namespace OperatorKernel
