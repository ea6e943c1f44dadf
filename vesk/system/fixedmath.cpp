#include "vesk/system/fixedmath.h"

#include <cstring>

namespace Vesk {

Fixed16 FixedMul(Fixed16 a, Fixed16 b) {
    const uint32_t ua = static_cast<uint32_t>(a);
    const uint32_t ub = static_cast<uint32_t>(b);
    const int32_t ah = static_cast<int16_t>(ua >> 16);
    const uint32_t al = ua & 0xFFFF;
    const int32_t bh = static_cast<int16_t>(ub >> 16);
    const uint32_t bl = ub & 0xFFFF;
    // Only the low product carries a fraction; it alone is rounded.
    const uint32_t low = (al * bl + 0x8000u) >> 16;
    const uint32_t result = low + al * static_cast<uint32_t>(bh) + static_cast<uint32_t>(ah) * bl +
                            (static_cast<uint32_t>(ah * bh) << 16);
    return static_cast<Fixed16>(result);
}

void SRect::SetEmpty(SRect* rect) {
    rect->xmin = rect->xmax = rect->ymin = rect->ymax = kEmptyCoordinate;
}

bool SRect::IsEmpty(const SRect* rect) { return rect == nullptr || rect->xmin == kEmptyCoordinate; }

ColorTransformF ColorTransformF::FromShorts(int32_t ro, int32_t go, int32_t bo, int32_t ao, int32_t rm,
                                            int32_t gm, int32_t bm, int32_t am) {
    // The single-precision value nearest to 1/255.
    const uint32_t kInv255Bits = 0x3B808081u;
    float inv255;
    std::memcpy(&inv255, &kInv255Bits, sizeof inv255);
    const float inv256 = 0.00390625f;
    ColorTransformF t;
    const int32_t offsets[4] = {ro, go, bo, ao};
    const int32_t multipliers[4] = {rm, gm, bm, am};
    for (int i = 0; i < 4; ++i) {
        t.offset[i] = static_cast<float>(static_cast<int16_t>(offsets[i])) * inv255;
        t.multiplier[i] = static_cast<float>(static_cast<int16_t>(multipliers[i])) * inv256;
    }
    return t;
}

void ShiftFour(int32_t values[4], int32_t levelA, int32_t levelB) {
    const int32_t d = static_cast<int16_t>(levelA) - static_cast<int16_t>(levelB);
    for (int i = 0; i < 4; ++i) {
        const uint32_t u = static_cast<uint32_t>(values[i]);
        switch (d) {
        case 1: case 2: values[i] >>= 1; break;
        case 3: values[i] >>= 2; break;
        case -1: case -2: values[i] = static_cast<int32_t>(u << 1); break;
        case -3: values[i] = static_cast<int32_t>(u << 2); break;
        default: break;
        }
    }
}

} // namespace Vesk
