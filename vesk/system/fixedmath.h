#pragma once
// Fixed-point and geometry arithmetic of the player: 16.16 products rounded half
// up, rectangles in twips with their empty value, float colour transforms and the
// four-float vectors and 4x4 matrices handed to the renderer.

#include <cstdint>

namespace Vesk {

using Fixed16 = int32_t;
constexpr Fixed16 kFixedOne = 0x10000;

// a * b / 65536 rounded half up; wraps silently when the product does not fit.
Fixed16 FixedMul(Fixed16 a, Fixed16 b);

// Twips: xmin, xmax, ymin, ymax. Empty when xmin is kEmptyCoordinate.
struct SRect {
    static constexpr int32_t kEmptyCoordinate = INT32_MIN;
    int32_t xmin;
    int32_t xmax;
    int32_t ymin;
    int32_t ymax;

    static void SetEmpty(SRect* rect);
    // True for a null rectangle too.
    static bool IsEmpty(const SRect* rect);
};

// Four offsets (1.0 stands for 255), then four multipliers (1.0 stands for 256).
struct ColorTransformF {
    float offset[4];
    float multiplier[4];

    static ColorTransformF FromShorts(int32_t ro, int32_t go, int32_t bo, int32_t ao, int32_t rm, int32_t gm,
                                      int32_t bm, int32_t am);
};

// Shifts four values by the difference of two levels (1-2: right 1, 3: right 2,
// -1..-2: left 1, -3: left 2; anything else: unchanged).
void ShiftFour(int32_t values[4], int32_t levelA, int32_t levelB);

} // namespace Vesk
