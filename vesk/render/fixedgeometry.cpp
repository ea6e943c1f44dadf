#include "vesk/render/fixedgeometry.h"

#include <cstdlib>

namespace Vesk {

namespace {

constexpr int32_t kEmpty = SRect::kEmptyCoordinate;
constexpr int32_t kWidestMin = -0x400000;
constexpr int32_t kWidestMax = 0x3FFFFF;
constexpr Fixed16 kRadiansToDegrees = 3754936; // 180 / pi in 16.16
constexpr Fixed16 kInverseRoot2 = 46341;       // 1 / sqrt(2) in 16.16

int32_t Saturate(int64_t v) {
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v);
}

int64_t Magnitude(int32_t v) { return v < 0 ? -static_cast<int64_t>(v) : v; }

// Twips and 16.16 sums wrap like the products do, never trap.
int32_t Add(int32_t u, int32_t v) { return static_cast<int32_t>(static_cast<uint32_t>(u) + static_cast<uint32_t>(v)); }
int32_t Add(int32_t u, int32_t v, int32_t w) { return Add(Add(u, v), w); }
int32_t Sub(int32_t u, int32_t v) { return static_cast<int32_t>(static_cast<uint32_t>(u) - static_cast<uint32_t>(v)); }

} // namespace

bool FixedMulChecked(Fixed16 u, Fixed16 v, Fixed16* result) {
    const int64_t product = (static_cast<int64_t>(u) * v + 0x8000) >> 16;
    if (product >= (int64_t(0x8000) << 16)) {
        *result = INT32_MAX;
        return true;
    }
    if (product < -(int64_t(0x8000) << 16)) {
        *result = INT32_MIN;
        return true;
    }
    *result = FixedMul(u, v);
    return false;
}

bool AddChecked(int32_t u, int32_t v, int32_t* result) {
    if (__builtin_add_overflow(u, v, result)) {
        *result = u >= 0 ? INT32_MAX : INT32_MIN;
        return true;
    }
    return false;
}

int32_t ShiftSigned(int32_t v, int32_t n) {
    if (n >= 32 || n <= -32)
        return n > 0 ? 0 : (v < 0 ? -1 : 0);
    return n >= 0 ? static_cast<int32_t>(static_cast<uint32_t>(v) << n) : v >> -n;
}

Fixed16 FixedDiv(Fixed16 u, Fixed16 v) {
    if (v == 0)
        return 0;
    return Saturate((static_cast<int64_t>(u) * 65536) / v);
}

Fixed16 FixedSqrt(Fixed16 v) {
    if (v <= 0)
        return 0;
    int64_t b = v;
    int64_t c = kFixedOne;
    for (int i = 0; i < 8; ++i) {
        b = (b + c) >> 1;
        c = (static_cast<int64_t>(v) << 16) / b;
    }
    return Saturate((b + c) >> 1);
}

Fixed16 FixedHypot(int32_t x, int32_t y) {
    int64_t a = Magnitude(x);
    int64_t b = Magnitude(y);
    if (a > b) {
        const int64_t t = a;
        a = b;
        b = t;
    }
    if (b == 0)
        return 0;
    int64_t r = 0;
    if (a != 0 && b != 0x7FFFFFFF && b != 0x80000000ll)
        r = (a << 16) / b;
    const int64_t i = r >> 10;
    const int64_t f = r & 0x3FF;
    const int64_t factor = ((1024 - f) * kHypotTable[i] + f * kHypotTable[i + 1]) >> 14;
    return FixedMul(static_cast<int32_t>(static_cast<uint32_t>(b)), static_cast<int32_t>(factor));
}

int32_t FixedSin(int32_t angle, int32_t bits, int32_t outBits) {
    if (bits < 2 || bits > 30 || outBits < 0 || outBits > 31)
        return 0;
    const int64_t right = int64_t(90) << bits;
    const int64_t full = right * 4;
    int64_t a = angle % full;
    if (a < 0)
        a += full;
    bool negative = false;
    if (a >= 2 * right) {
        negative = true;
        a -= 2 * right;
    }
    if (a > right)
        a = 2 * right - a;
    const int32_t shift = bits - 2;
    const int64_t index = a >> shift;
    const int64_t remainder = a & ((int64_t(1) << shift) - 1);
    int64_t value = kSineTable[index];
    if (remainder != 0)
        value += ((static_cast<int64_t>(kSineTable[index + 1]) - value) * remainder) >> shift;
    const int32_t down = 31 - outBits;
    if (down > 0)
        value = (value + (int64_t(1) << (down - 1))) >> down;
    return Saturate(negative ? -value : value);
}

int32_t FixedCos(int32_t angle, int32_t bits, int32_t outBits) {
    if (bits < 2 || bits > 30)
        return 0;
    const int64_t full = int64_t(360) << bits;
    const int64_t folded = ((int64_t(90) << bits) - angle) % full;
    return FixedSin(static_cast<int32_t>(folded), bits, outBits);
}

Fixed16 FixedTan(Fixed16 angle) {
    const int32_t s = FixedSin(angle, 16, 16);
    const int32_t c = FixedCos(angle, 16, 16);
    if (s == 0)
        return 0;
    if (c == 0)
        return s < 0 ? INT32_MIN : INT32_MAX;
    if (c == INT32_MAX || c == INT32_MIN)
        return 0;
    return FixedDiv(s, c);
}

Fixed16 FixedAtan2(int32_t y, int32_t x) {
    const int64_t ax = Magnitude(x);
    const int64_t ay = Magnitude(y);
    if (ax == 0 && ay == 0)
        return 0;
    Fixed16 angle;
    if (ax == ay) {
        angle = 45 << 16;
    } else {
        const int64_t lo = ax < ay ? ax : ay;
        const int64_t hi = ax < ay ? ay : ax;
        const Fixed16 z = static_cast<Fixed16>((lo << 16) / hi);
        const Fixed16 z2 = FixedMul(z, z);
        Fixed16 t = 9362 - FixedMul(z2, 7281);
        t = 13107 - FixedMul(z2, t);
        t = 21845 - FixedMul(z2, t);
        t = kFixedOne - FixedMul(z2, t);
        angle = FixedMul(FixedMul(z, t), kRadiansToDegrees);
        if (ax < ay)
            angle = (90 << 16) - angle;
    }
    if (x < 0)
        angle = (180 << 16) - angle;
    return y < 0 ? -angle : angle;
}

SPoint PointSub(SPoint p, SPoint q) {
    return SPoint{static_cast<int32_t>(static_cast<uint32_t>(p.x) - static_cast<uint32_t>(q.x)),
                  static_cast<int32_t>(static_cast<uint32_t>(p.y) - static_cast<uint32_t>(q.y))};
}

SPoint PointScale(SPoint p, Fixed16 f) { return SPoint{FixedMul(p.x, f), FixedMul(p.y, f)}; }

SPoint PointLerp(SPoint p, SPoint q, Fixed16 t) {
    const SPoint d = PointSub(p, q);
    return SPoint{Add(q.x, FixedMul(d.x, t)), Add(q.y, FixedMul(d.y, t))};
}

SPoint PointFromPolar(int32_t length, Fixed16 angle, const SPoint* origin) {
    SPoint p{FixedMul(length, FixedCos(angle, 16, 16)), FixedMul(length, FixedSin(angle, 16, 16))};
    if (origin != nullptr) {
        p.x = Add(p.x, origin->x);
        p.y = Add(p.y, origin->y);
    }
    return p;
}

Fixed16 PointAngle(SPoint p, const SPoint* origin) {
    if (origin != nullptr)
        p = PointSub(p, *origin);
    return FixedAtan2(p.y, p.x);
}

int32_t ApproxLength(SPoint v) {
    const int64_t a = Magnitude(v.x);
    const int64_t b = Magnitude(v.y);
    return Saturate(a + b - (a < b ? a : b) / 2);
}

int32_t ApproxDistance(SPoint p, SPoint q) { return ApproxLength(PointSub(p, q)); }

int32_t Distance(SPoint p, SPoint q) {
    const SPoint d = PointSub(p, q);
    return FixedHypot(d.x, d.y);
}

SPoint NormalizeTo(SPoint v, int32_t length) {
    const int32_t h = FixedHypot(v.x, v.y);
    if (h <= 0)
        return v;
    Fixed16 f = 0;
    if (length != 0 && h != INT32_MAX)
        f = Saturate((static_cast<int64_t>(length) << 16) / h);
    return PointScale(v, f);
}

SRect RectFromPoints(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    return SRect{x1 < x2 ? x1 : x2, x1 < x2 ? x2 : x1, y1 < y2 ? y1 : y2, y1 < y2 ? y2 : y1};
}

SRect RectFromPoint(SPoint p) { return SRect{p.x, p.x, p.y, p.y}; }

void RectSetWidest(SRect* r) { *r = SRect{kWidestMin, kWidestMax, kWidestMin, kWidestMax}; }

void RectOffset(SRect* r, int32_t dx, int32_t dy) {
    if (SRect::IsEmpty(r))
        return;
    r->xmin = Add(r->xmin, dx);
    r->xmax = Add(r->xmax, dx);
    r->ymin = Add(r->ymin, dy);
    r->ymax = Add(r->ymax, dy);
}

void RectValidate(SRect* r) {
    if (r->xmax < r->xmin || r->ymax < r->ymin)
        SRect::SetEmpty(r);
}

void RectInset(SRect* r, int32_t n) {
    if (SRect::IsEmpty(r))
        return;
    r->xmin = Add(r->xmin, n);
    r->xmax = Sub(r->xmax, n);
    r->ymin = Add(r->ymin, n);
    r->ymax = Sub(r->ymax, n);
    RectValidate(r);
}

void RectOutset(SRect* r, int32_t n) { RectInset(r, Sub(0, n)); }

void RectExtendUnchecked(SRect* r, SPoint p) {
    if (p.x < r->xmin)
        r->xmin = p.x;
    if (p.x > r->xmax)
        r->xmax = p.x;
    if (p.y < r->ymin)
        r->ymin = p.y;
    if (p.y > r->ymax)
        r->ymax = p.y;
}

void RectExtend(SRect* r, SPoint p) {
    if (SRect::IsEmpty(r))
        *r = RectFromPoint(p);
    else
        RectExtendUnchecked(r, p);
}

SRect RectUnion(const SRect& a, const SRect& b) {
    if (SRect::IsEmpty(&a))
        return b;
    if (SRect::IsEmpty(&b))
        return a;
    return SRect{a.xmin < b.xmin ? a.xmin : b.xmin, a.xmax > b.xmax ? a.xmax : b.xmax,
                 a.ymin < b.ymin ? a.ymin : b.ymin, a.ymax > b.ymax ? a.ymax : b.ymax};
}

SRect RectIntersect(const SRect& a, const SRect& b) {
    SRect r;
    if (SRect::IsEmpty(&a) || SRect::IsEmpty(&b)) {
        SRect::SetEmpty(&r);
        return r;
    }
    r = SRect{a.xmin > b.xmin ? a.xmin : b.xmin, a.xmax < b.xmax ? a.xmax : b.xmax,
              a.ymin > b.ymin ? a.ymin : b.ymin, a.ymax < b.ymax ? a.ymax : b.ymax};
    RectValidate(&r);
    return r;
}

bool RectsOverlap(const SRect& a, const SRect& b) {
    if (SRect::IsEmpty(&a) || SRect::IsEmpty(&b))
        return false;
    return a.xmin <= b.xmax && b.xmin <= a.xmax && a.ymin <= b.ymax && b.ymin <= a.ymax;
}

bool RectContains(const SRect& r, SPoint p) {
    return !SRect::IsEmpty(&r) && p.x >= r.xmin && p.x <= r.xmax && p.y >= r.ymin && p.y <= r.ymax;
}

bool RectsEqualWithin(const SRect& a, const SRect& b, int32_t tolerance) {
    const bool ea = SRect::IsEmpty(&a);
    const bool eb = SRect::IsEmpty(&b);
    if (ea || eb)
        return ea && eb;
    auto near = [tolerance](int32_t u, int32_t v) { return std::llabs(int64_t(u) - v) <= tolerance; };
    return near(a.xmin, b.xmin) && near(a.xmax, b.xmax) && near(a.ymin, b.ymin) && near(a.ymax, b.ymax);
}

SPoint RectAnchor(const SRect& r, int32_t index) {
    const int32_t cx = static_cast<int32_t>((int64_t(r.xmin) + r.xmax) >> 1);
    const int32_t cy = static_cast<int32_t>((int64_t(r.ymin) + r.ymax) >> 1);
    switch (index) {
    case 0: return SPoint{r.xmin, r.ymax};
    case 1: return SPoint{r.xmax, r.ymax};
    case 2: return SPoint{r.xmax, r.ymin};
    case 3: return SPoint{r.xmin, r.ymin};
    case 4: return SPoint{cx, r.ymax};
    case 5: return SPoint{r.xmax, cy};
    case 6: return SPoint{cx, r.ymin};
    case 7: return SPoint{r.xmin, cy};
    default: return SPoint{cx, cy};
    }
}

int32_t RectDiagonal(const SRect& r) { return FixedHypot(r.xmax - r.xmin, r.ymax - r.ymin); }

SMatrix MatrixTranslate(int32_t tx, int32_t ty) { return SMatrix{kFixedOne, 0, 0, kFixedOne, tx, ty}; }

SMatrix MatrixScale(Fixed16 sx, Fixed16 sy) { return SMatrix{sx, 0, 0, sy, 0, 0}; }

SMatrix MatrixRotate(Fixed16 angle) {
    const Fixed16 c = FixedCos(angle, 16, 16);
    const Fixed16 s = FixedSin(angle, 16, 16);
    return SMatrix{c, s, -s, c, 0, 0};
}

SMatrix MatrixRotateAbout(Fixed16 angle, int32_t px, int32_t py) {
    SMatrix m = MatrixRotate(angle);
    m.tx = Sub(px, Add(FixedMul(m.a, px), FixedMul(m.c, py)));
    m.ty = Sub(py, Add(FixedMul(m.b, px), FixedMul(m.d, py)));
    return m;
}

SMatrix MatrixRectToRect(const SRect& src, const SRect& dst) {
    const int64_t sw = int64_t(src.xmax) - src.xmin;
    const int64_t sh = int64_t(src.ymax) - src.ymin;
    const Fixed16 sx = Saturate(((int64_t(dst.xmax) - dst.xmin) << 16) / (sw > 1 ? sw : 1));
    const Fixed16 sy = Saturate(((int64_t(dst.ymax) - dst.ymin) << 16) / (sh > 1 ? sh : 1));
    return SMatrix{sx, 0, 0, sy, Sub(dst.xmin, FixedMul(src.xmin, sx)), Sub(dst.ymax, FixedMul(src.ymax, sy))};
}

SPoint TransformVector(const SMatrix& m, SPoint p) {
    SPoint r{FixedMul(m.a, p.x), FixedMul(m.d, p.y)};
    if (m.c != 0)
        r.x = Add(r.x, FixedMul(m.c, p.y));
    if (m.b != 0)
        r.y = Add(r.y, FixedMul(m.b, p.x));
    return r;
}

SPoint TransformPoint(const SMatrix& m, SPoint p) {
    SPoint r = TransformVector(m, p);
    r.x = Add(r.x, m.tx);
    r.y = Add(r.y, m.ty);
    return r;
}

bool TransformPointChecked(const SMatrix& m, SPoint* p) {
    int32_t ax, cy, bx, dy, x, y;
    if (FixedMulChecked(m.a, p->x, &ax) || FixedMulChecked(m.c, p->y, &cy) || AddChecked(ax, cy, &x) ||
        AddChecked(x, m.tx, &x)) {
        p->x = ax;
        return true;
    }
    if (FixedMulChecked(m.b, p->x, &bx) || FixedMulChecked(m.d, p->y, &dy) || AddChecked(bx, dy, &y) ||
        AddChecked(y, m.ty, &y)) {
        p->x = x;
        p->y = bx;
        return true;
    }
    p->x = x;
    p->y = y;
    return false;
}

SRect TransformRect(const SMatrix& m, const SRect& r) {
    if (SRect::IsEmpty(&r))
        return r;
    auto span = [](Fixed16 k, int32_t lo, int32_t hi, int32_t* mn, int32_t* mx) {
        const int32_t u = FixedMul(k, lo);
        const int32_t v = FixedMul(k, hi);
        *mn = Add(*mn, u < v ? u : v);
        *mx = Add(*mx, u < v ? v : u);
    };
    SRect out{m.tx, m.tx, m.ty, m.ty};
    span(m.a, r.xmin, r.xmax, &out.xmin, &out.xmax);
    span(m.c, r.ymin, r.ymax, &out.xmin, &out.xmax);
    span(m.b, r.xmin, r.xmax, &out.ymin, &out.ymax);
    span(m.d, r.ymin, r.ymax, &out.ymin, &out.ymax);
    return out;
}

SMatrix MatrixConcat(const SMatrix& first, const SMatrix& second) {
    SMatrix r;
    if (first.b == 0 && first.c == 0 && second.b == 0 && second.c == 0) {
        r.a = FixedMul(second.a, first.a);
        r.b = 0;
        r.c = 0;
        r.d = FixedMul(second.d, first.d);
        r.tx = Add(FixedMul(second.a, first.tx), second.tx);
        r.ty = Add(FixedMul(second.d, first.ty), second.ty);
        return r;
    }
    r.a = Add(FixedMul(second.a, first.a), FixedMul(second.c, first.b));
    r.b = Add(FixedMul(second.b, first.a), FixedMul(second.d, first.b));
    r.c = Add(FixedMul(second.a, first.c), FixedMul(second.c, first.d));
    r.d = Add(FixedMul(second.b, first.c), FixedMul(second.d, first.d));
    r.tx = Add(FixedMul(second.a, first.tx), FixedMul(second.c, first.ty), second.tx);
    r.ty = Add(FixedMul(second.b, first.tx), FixedMul(second.d, first.ty), second.ty);
    return r;
}

SMatrix MatrixScaleAll(const SMatrix& m, Fixed16 f) {
    return SMatrix{FixedMul(m.a, f), FixedMul(m.b, f), FixedMul(m.c, f),
                   FixedMul(m.d, f), FixedMul(m.tx, f), FixedMul(m.ty, f)};
}

void MatrixInvert(const SMatrix& m, SMatrix* out) {
    if (m.b == 0 && m.c == 0) {
        if (m.a == 0 || m.d == 0) {
            *out = SMatrix{0, 0, 0, 0, 0, 0};
            return;
        }
        out->a = FixedDiv(kFixedOne, m.a);
        out->d = FixedDiv(kFixedOne, m.d);
        out->b = 0;
        out->c = 0;
        out->tx = Sub(0, FixedMul(out->a, m.tx));
        out->ty = Sub(0, FixedMul(out->d, m.ty));
        return;
    }
    // The determinant in 32.32 and the quotients in 128 bits keep full precision.
    const __int128 det = static_cast<__int128>(m.a) * m.d - static_cast<__int128>(m.c) * m.b;
    if (det == 0) {
        *out = SMatrix::Identity();
        return;
    }
    auto q = [det](int64_t v) {
        const __int128 r = (static_cast<__int128>(v) << 32) / det;
        return r > INT32_MAX ? INT32_MAX : r < INT32_MIN ? INT32_MIN : static_cast<int32_t>(r);
    };
    out->a = q(m.d);
    out->b = q(-static_cast<int64_t>(m.b));
    out->c = q(-static_cast<int64_t>(m.c));
    out->d = q(m.a);
    out->tx = 0;
    out->ty = 0;
    const SPoint t = TransformVector(*out, SPoint{m.tx, m.ty});
    out->tx = Sub(0, t.x);
    out->ty = Sub(0, t.y);
}

void MatrixDecompose(const SMatrix& m, Fixed16* scaleX, Fixed16* scaleY, Fixed16* rotation) {
    *scaleX = FixedHypot(m.a, m.b);
    *scaleY = FixedHypot(m.c, m.d);
    *rotation = FixedAtan2(m.b, m.a);
}

int32_t MatrixLineScale(const SMatrix& m, int32_t width) {
    if (width <= 0)
        return width;
    const SPoint v = TransformVector(m, SPoint{width, width});
    const int32_t measured = FixedMul(FixedHypot(v.x, v.y), kInverseRoot2);
    return measured > 0 ? measured : 1;
}

bool MatrixIsAxisAligned(const SMatrix& m) {
    return Magnitude(m.b) <= 16 && Magnitude(m.c) <= 16 && m.a > 0 && m.d > 0;
}

bool MatricesEqualWithin(const SMatrix& m, const SMatrix& n, int32_t tolerance) {
    auto near = [tolerance](int32_t u, int32_t v) { return std::llabs(int64_t(u) - v) <= tolerance; };
    return near(m.a, n.a) && near(m.b, n.b) && near(m.c, n.c) && near(m.d, n.d) && near(m.tx, n.tx) &&
           near(m.ty, n.ty);
}

bool MatrixLinearEqual(const SMatrix& m, const SMatrix& n) {
    return m.a == n.a && m.b == n.b && m.c == n.c && m.d == n.d;
}

} // namespace Vesk
