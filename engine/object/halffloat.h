#pragma once
// 16-bit half floats (sign bit 15, 5-bit exponent biased by 15, 10-bit mantissa).
// FromFloat truncates the mantissa and drops the sign below the subnormal range:
// stored halves were written by this rule, so it must not round.

#include <cstdint>

namespace HalfFloat {

uint16_t FromFloat(float value);
float ToFloat(uint16_t half);

} // namespace HalfFloat
