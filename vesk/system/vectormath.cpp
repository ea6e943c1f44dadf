#include "vesk/system/vectormath.h"

#include <cstring>

namespace Vesk {

namespace {
Vector4 FromBits(uint32_t x, uint32_t y, uint32_t z, uint32_t w) {
    const uint32_t bits[4] = {x, y, z, w};
    Vector4 v;
    std::memcpy(&v, bits, sizeof v);
    return v;
}
float& LaneRef(Vector4& v, int i) { return i == 0 ? v.x : i == 1 ? v.y : i == 2 ? v.z : v.w; }
constexpr uint32_t kAll = 0xFFFFFFFFu;
} // namespace

Vector4 Vector4::Multiply(const Vector4& a, const Vector4& b) { return {a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w}; }
Vector4 Vector4::MultiplyAdd(const Vector4& a, const Vector4& b, const Vector4& c) {
    return {a.x * b.x + c.x, a.y * b.y + c.y, a.z * b.z + c.z, a.w * b.w + c.w};
}
Vector4 Vector4::Splat(float s) { return {s, s, s, s}; }
Vector4 Vector4::SplatInt(int32_t s) {
    const uint32_t u = static_cast<uint32_t>(s);
    return FromBits(u, u, u, u);
}
Vector4 Vector4::InterleaveLow(const Vector4& a, const Vector4& b) { return {a.x, b.x, a.y, b.y}; }
Vector4 Vector4::InterleaveHigh(const Vector4& a, const Vector4& b) { return {a.z, b.z, a.w, b.w}; }
Vector4 Vector4::Select(const Vector4& a, const Vector4& b, const Vector4& mask) {
    uint32_t ua[4], ub[4], um[4], r[4];
    std::memcpy(ua, &a, 16);
    std::memcpy(ub, &b, 16);
    std::memcpy(um, &mask, 16);
    for (int i = 0; i < 4; ++i)
        r[i] = (ua[i] & ~um[i]) | (ub[i] & um[i]);
    return FromBits(r[0], r[1], r[2], r[3]);
}
Vector4 Vector4::Broadcast(const Vector4& v, int lane) { return Splat(v.Lane(lane)); }
Vector4 Vector4::MaskXYZ() { return FromBits(kAll, kAll, kAll, 0); }
Vector4 Vector4::MaskW() { return FromBits(0, 0, 0, kAll); }
Vector4 Vector4::MaskAllButX() { return FromBits(0, kAll, kAll, kAll); }
Vector4 Vector4::MaskAllButY() { return FromBits(kAll, 0, kAll, kAll); }
Vector4 Vector4::MaskAllButZ() { return FromBits(kAll, kAll, 0, kAll); }

void Matrix44::Identity(Matrix44* m) {
    m->row[0] = Vector4::UnitX();
    m->row[1] = Vector4::UnitY();
    m->row[2] = Vector4::UnitZ();
    m->row[3] = Vector4::UnitW();
}
void Matrix44::Copy(Matrix44* out, const Matrix44& in) { std::memcpy(out, &in, sizeof(Matrix44)); }
void Matrix44::SetRow(Matrix44* m, int i, const Vector4& v) { m->row[i] = v; }
void Matrix44::SetColumn(Matrix44* m, int i, const Vector4& v) {
    for (int r = 0; r < 4; ++r)
        LaneRef(m->row[r], i) = v.Lane(r);
}
void Matrix44::Transpose(Matrix44* out, const Matrix44& in) {
    Matrix44 t;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            LaneRef(t.row[r], c) = in.At(c, r);
    *out = t;
}
void Matrix44::Concatenate(Matrix44* a, const Matrix44& b) {
    Matrix44 r;
    for (int i = 0; i < 4; ++i) {
        Vector4 acc = Vector4::Multiply(Vector4::Broadcast(b.row[i], 0), a->row[0]);
        acc = Vector4::MultiplyAdd(Vector4::Broadcast(b.row[i], 1), a->row[1], acc);
        acc = Vector4::MultiplyAdd(Vector4::Broadcast(b.row[i], 2), a->row[2], acc);
        acc = Vector4::MultiplyAdd(Vector4::Broadcast(b.row[i], 3), a->row[3], acc);
        r.row[i] = acc;
    }
    *a = r;
}
void Matrix44::SetTranslation(Matrix44* m, const Vector4& v) { m->row[3] = {v.x, v.y, v.z, 1.0f}; }
void Matrix44::Scale(Matrix44* m, const Vector4& v) {
    m->row[0] = {v.x, 0, 0, 0};
    m->row[1] = {0, v.y, 0, 0};
    m->row[2] = {0, 0, v.z, 0};
    m->row[3] = {0, 0, 0, 1.0f};
}
Vector4 Matrix44::TransformPoint(const Matrix44& m, const Vector4& p, const Vector4& wSource) {
    Vector4 acc = Vector4::MultiplyAdd(Vector4::Splat(p.x), m.row[0], m.row[3]);
    acc = Vector4::MultiplyAdd(Vector4::Splat(p.y), m.row[1], acc);
    acc = Vector4::MultiplyAdd(Vector4::Splat(p.z), m.row[2], acc);
    acc.w = wSource.w;
    return acc;
}

} // namespace Vesk
