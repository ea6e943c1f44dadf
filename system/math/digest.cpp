#include "system/math/digest.h"

#include "system/math/functions.h"
#include "system/math/umacdigest.h"

#include <climits>
#include <cmath>

namespace Math {

namespace {

constexpr int kVectorDecimals = 2;
constexpr int kRotationDecimals = 4;
constexpr int kTranslationDecimals = 2;

uint64_t DigestValues(const int64_t* values, uint32_t count) {
    UMacDigest* digest = GetMessageDigest();
    if (!digest)
        return 0;
    // Little-endian 64-bit integers, as both peers hash them.
    digest->Begin();
    digest->Feed(values, count * static_cast<uint32_t>(sizeof(int64_t)), false);
    return digest->End();
}

} // namespace

int64_t QuantizeForDigest(float x, int decimals) {
    const double scale = std::pow(10.0, decimals);
    const double rounded = RoundToDecimals(x, decimals);
    const double v = std::trunc((rounded + 0.5 * std::pow(10.0, -decimals)) * scale);
    // Out of range and NaN give the integer-indefinite value, as the hardware conversion does.
    if (!(v >= -9223372036854775808.0 && v < 9223372036854775808.0))
        return INT64_MIN;
    return static_cast<int64_t>(v);
}

uint64_t DigestVector(const zefVector4& v) {
    alignas(16) int64_t values[4];
    for (int i = 0; i < 4; ++i)
        values[i] = QuantizeForDigest(v.GetComponent(i), kVectorDecimals);
    return DigestValues(values, 4);
}

uint64_t DigestMatrix(const zefMatrix44& m) {
    alignas(16) int64_t values[16];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            values[4 * r + c] = QuantizeForDigest(m.Get(r, c), r < 3 ? kRotationDecimals : kTranslationDecimals);
    return DigestValues(values, 16);
}

} // namespace Math
