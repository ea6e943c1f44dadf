#pragma once
// Quantised 64-bit digests of math values, unchanged by float noise below the kept
// decimals: a vector keeps 2 decimals per component, a matrix 4 in its rotation rows
// and 2 in its translation. Both peers of the tool link compare them, so the
// quantisation (including its rounding of negative values) is fixed.

#include "system/math/matrix44.h"
#include "system/math/vector4.h"

#include <cstdint>

namespace Math {

// The component as the digests store it: trunc((RoundToDecimals(x, d) + 0.5·10^-d)·10^d).
int64_t QuantizeForDigest(float x, int decimals);

// Through the installed message digest; 0 when none is installed.
uint64_t DigestVector(const zefVector4& v);
uint64_t DigestMatrix(const zefMatrix44& m);

} // namespace Math
