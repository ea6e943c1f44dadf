#pragma once
// The player's one set of geometry records: rectangles and points in twips,
// matrices with 16.16 coefficients, and the colour transform of a node.

#include "vesk/system/fixedmath.h"

#include <cstdint>

namespace Vesk {

struct SPoint {
    int32_t x;
    int32_t y;
};

// a, b, c, d in 16.16; tx, ty in twips.
struct SMatrix {
    Fixed16 a;
    Fixed16 b;
    Fixed16 c;
    Fixed16 d;
    int32_t tx;
    int32_t ty;

    static SMatrix Identity() { return SMatrix{kFixedOne, 0, 0, kFixedOne, 0, 0}; }
};

// Multipliers in 1/256, integer addends. flags: bit 1 add terms present, bit 0
// multiply terms present.
struct ColorTransform {
    uint8_t flags;
    int16_t alphaMultiply;
    int16_t alphaAdd;
    int16_t redMultiply;
    int16_t redAdd;
    int16_t greenMultiply;
    int16_t greenAdd;
    int16_t blueMultiply;
    int16_t blueAdd;

    static ColorTransform Identity() { return ColorTransform{0, 256, 0, 256, 0, 256, 0, 256, 0}; }
};

struct SRgba {
    uint8_t red;
    uint8_t green;
    uint8_t blue;
    uint8_t alpha;
};

} // namespace Vesk
