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

// Quarter-degree sines (0..128 degrees) scaled by 2^31; hypotenuse factors for
// ratios i/64 scaled by 2^20, the last entry repeated for interpolation.
constexpr int32_t kSineTableSize = 513;
constexpr int32_t kHypotTableSize = 66;
extern const uint32_t kSineTable[kSineTableSize];
extern const uint32_t kHypotTable[kHypotTableSize];

// Arithmetic. The Checked forms saturate and answer true on overflow.
bool FixedMulChecked(Fixed16 u, Fixed16 v, Fixed16* result);
bool AddChecked(int32_t u, int32_t v, int32_t* result);
int32_t ShiftSigned(int32_t v, int32_t n);
Fixed16 FixedDiv(Fixed16 u, Fixed16 v); // 0 for v == 0, saturated when too large
Fixed16 FixedSqrt(Fixed16 v);
Fixed16 FixedHypot(int32_t x, int32_t y);

// Angles in degrees with bits fraction bits (2..30); results with outBits (0..31).
int32_t FixedSin(int32_t angle, int32_t bits, int32_t outBits);
int32_t FixedCos(int32_t angle, int32_t bits, int32_t outBits);
Fixed16 FixedTan(Fixed16 angle);
// 16.16 degrees in -180..180; 0 for (0, 0).
Fixed16 FixedAtan2(int32_t y, int32_t x);

// Points.
SPoint PointSub(SPoint p, SPoint q);
SPoint PointScale(SPoint p, Fixed16 f);
SPoint PointLerp(SPoint p, SPoint q, Fixed16 t);
SPoint PointFromPolar(int32_t length, Fixed16 angle, const SPoint* origin);
Fixed16 PointAngle(SPoint p, const SPoint* origin);
int32_t ApproxLength(SPoint v);
int32_t ApproxDistance(SPoint p, SPoint q);
int32_t Distance(SPoint p, SPoint q);
SPoint NormalizeTo(SPoint v, int32_t length);

// Rectangles.
SRect RectFromPoints(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
SRect RectFromPoint(SPoint p);
void RectSetWidest(SRect* r);
void RectOffset(SRect* r, int32_t dx, int32_t dy);
void RectValidate(SRect* r);
void RectInset(SRect* r, int32_t n);
void RectOutset(SRect* r, int32_t n);
void RectExtend(SRect* r, SPoint p);
void RectExtendUnchecked(SRect* r, SPoint p);
SRect RectUnion(const SRect& a, const SRect& b);
SRect RectIntersect(const SRect& a, const SRect& b);
bool RectsOverlap(const SRect& a, const SRect& b);
bool RectContains(const SRect& r, SPoint p);
bool RectsEqualWithin(const SRect& a, const SRect& b, int32_t tolerance);
SPoint RectAnchor(const SRect& r, int32_t index);
int32_t RectDiagonal(const SRect& r);

// Matrices: x' = a x + c y + tx, y' = b x + d y + ty.
SMatrix MatrixTranslate(int32_t tx, int32_t ty);
SMatrix MatrixScale(Fixed16 sx, Fixed16 sy);
SMatrix MatrixRotate(Fixed16 angle);
SMatrix MatrixRotateAbout(Fixed16 angle, int32_t px, int32_t py);
SMatrix MatrixRectToRect(const SRect& src, const SRect& dst);
SPoint TransformPoint(const SMatrix& m, SPoint p);
SPoint TransformVector(const SMatrix& m, SPoint p);
// True on the first overflow (the point then holds the saturated partial result).
bool TransformPointChecked(const SMatrix& m, SPoint* p);
SRect TransformRect(const SMatrix& m, const SRect& r);
// First, then second.
SMatrix MatrixConcat(const SMatrix& first, const SMatrix& second);
SMatrix MatrixScaleAll(const SMatrix& m, Fixed16 f);
void MatrixInvert(const SMatrix& m, SMatrix* out);
void MatrixDecompose(const SMatrix& m, Fixed16* scaleX, Fixed16* scaleY, Fixed16* rotation);
int32_t MatrixLineScale(const SMatrix& m, int32_t width);
bool MatrixIsAxisAligned(const SMatrix& m);
bool MatricesEqualWithin(const SMatrix& m, const SMatrix& n, int32_t tolerance);
bool MatrixLinearEqual(const SMatrix& m, const SMatrix& n);

} // namespace Vesk
