// Box culling against planes whose positive side is outside. Each plane test reads the
// two corners chosen by the normal's signs and at most two four-lane dot products.
#include "system/math/matrix44.h"
#include "system/math/plane.h"

namespace {

zefVector4 AsVector(const Plane& p) { return zefVector4::Set(p.nx, p.ny, p.nz, p.d); }

// The nearest (v⁻) and farthest (v⁺) corner along the normal, w = 1 so that the dot
// product with the plane vector adds d. A normal lane of -0 counts as not negative.
void PickCorners(const zefVector4& plane, const zefVector4& mn, const zefVector4& mx, zefVector4* nearCorner,
                 zefVector4* farCorner) {
    const __m128 negative = _mm_cmplt_ps(plane.Load(), _mm_setzero_ps());
    const __m128 w = _mm_setr_ps(0.0f, 0.0f, 0.0f, 1.0f);
    const __m128 xyz = zefVector4::MaskXYZ().Load();
    const __m128 lo = mn.Load(), hi = mx.Load();
    const __m128 n = _mm_or_ps(_mm_and_ps(negative, hi), _mm_andnot_ps(negative, lo));
    const __m128 f = _mm_or_ps(_mm_and_ps(negative, lo), _mm_andnot_ps(negative, hi));
    nearCorner->Store(_mm_or_ps(_mm_and_ps(n, xyz), w));
    farCorner->Store(_mm_or_ps(_mm_and_ps(f, xyz), w));
}

int32_t Classify(const zefVector4& plane, const zefVector4& mn, const zefVector4& mx) {
    zefVector4 nearCorner, farCorner;
    PickCorners(plane, mn, mx, &nearCorner, &farCorner);
    if (zefVector4::Dot(plane, nearCorner) > 0.0f)
        return 2;
    return zefVector4::Dot(plane, farCorner) > 0.0f ? 3 : 1;
}

bool InFront(const zefVector4& plane, const zefVector4& mn, const zefVector4& mx) {
    zefVector4 nearCorner, farCorner;
    PickCorners(plane, mn, mx, &nearCorner, &farCorner);
    return zefVector4::Dot(plane, nearCorner) > 0.0f;
}

// The plane expressed in the box's own coordinates: (R0·n, R1·n, R2·n, T·n + d).
zefVector4 IntoBoxFrame(const Plane& p, const zefMatrix44& m) {
    const zefVector4 n = zefVector4::Set3(p.nx, p.ny, p.nz);
    return zefVector4::Set(zefVector4::Dot3(m.row[0], n), zefVector4::Dot3(m.row[1], n),
                           zefVector4::Dot3(m.row[2], n), zefVector4::Dot3(m.row[3], n) + p.d);
}

} // namespace

int32_t Plane::IsBoxInFront(const Plane& plane, const zefVector4& minimum, const zefVector4& maximum) {
    return InFront(AsVector(plane), minimum, maximum) ? 1 : 0;
}

int32_t Plane::IsTransformedBoxInFront(const Plane& plane, const zefMatrix44& transform, const zefVector4& minimum,
                                       const zefVector4& maximum) {
    return InFront(IntoBoxFrame(plane, transform), minimum, maximum) ? 1 : 0;
}

int32_t Plane::ClassifyBox(const Plane& plane, const zefVector4& minimum, const zefVector4& maximum) {
    return Classify(AsVector(plane), minimum, maximum);
}

int32_t Plane::ClassifyTransformedBox(const Plane& plane, const zefMatrix44& transform, const zefVector4& minimum,
                                      const zefVector4& maximum) {
    return Classify(IntoBoxFrame(plane, transform), minimum, maximum);
}

int32_t Plane::ClassifyBoxAgainstPlanes(const Plane* planes, uint32_t count, const zefVector4& minimum,
                                        const zefVector4& maximum) {
    int32_t result = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const int32_t r = Classify(AsVector(planes[i]), minimum, maximum);
        if (r == 2)
            return 2;
        result |= r;
    }
    return result;
}
