// Matrix and quaternion operations of the SSE types beside a plain scalar struct
// implementation of the same products.
#include "system/math/matrix44.h"
#include "system/math/quaternion.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

struct PlainMatrix {
    float m[4][4];
};
struct PlainVector {
    float x, y, z, w;
};
struct PlainQuaternion {
    float x, y, z, w;
};

// dst = a × b for row vectors (a applied first).
void PlainMultiply(PlainMatrix* dst, const PlainMatrix& a, const PlainMatrix& b) {
    PlainMatrix t;
    for (int i = 0; i < 4; ++i)
        for (int c = 0; c < 4; ++c)
            t.m[i][c] = a.m[i][0] * b.m[0][c] + a.m[i][1] * b.m[1][c] + a.m[i][2] * b.m[2][c] + a.m[i][3] * b.m[3][c];
    *dst = t;
}

PlainVector PlainTransformPoint(const PlainMatrix& m, const PlainVector& p) {
    PlainVector r;
    r.x = p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0];
    r.y = p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1];
    r.z = p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2];
    r.w = 0.0f;
    return r;
}

PlainQuaternion PlainSlerp(const PlainQuaternion& a, const PlainQuaternion& b, float t) {
    float d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    float sign = 1.0f;
    if (d < 0.0f) {
        d = -d;
        sign = -1.0f;
    }
    if (d >= 1.0f)
        return b;
    const float theta = std::acos(d), s = std::sin(theta);
    const float u = std::sin((1.0f - t) * theta) / s, v = sign * std::sin(t * theta) / s;
    PlainQuaternion r{u * a.x + v * b.x, u * a.y + v * b.y, u * a.z + v * b.z, u * a.w + v * b.w};
    const float n = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z + r.w * r.w);
    return PlainQuaternion{r.x / n, r.y / n, r.z / n, r.w / n};
}

std::vector<zefMatrix44> Matrices() {
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> d(-2.0f, 2.0f);
    std::vector<zefMatrix44> v(64);
    for (auto& m : v)
        for (auto& r : m.row)
            r = zefVector4::Set(d(rng), d(rng), d(rng), d(rng));
    return v;
}

std::vector<PlainMatrix> PlainMatrices() {
    const auto src = Matrices();
    std::vector<PlainMatrix> v(src.size());
    for (size_t i = 0; i < src.size(); ++i)
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                v[i].m[r][c] = src[i].Get(r, c);
    return v;
}

std::vector<zefQuaternion> Quaternions() {
    std::mt19937 rng(2);
    std::normal_distribution<float> d;
    std::vector<zefQuaternion> v(64);
    for (auto& q : v) {
        q = zefQuaternion::Set(d(rng), d(rng), d(rng), d(rng));
        q.Normalize();
    }
    return v;
}

void BM_Matrix44Multiply(benchmark::State& state) {
    const auto m = Matrices();
    zefMatrix44 dst;
    size_t i = 0;
    for (auto _ : state) {
        zefMatrix44::Multiply(&dst, m[i & 63], m[(i + 1) & 63]);
        benchmark::DoNotOptimize(dst);
        ++i;
    }
}

void BM_PlainMatrixMultiply(benchmark::State& state) {
    const auto m = PlainMatrices();
    PlainMatrix dst;
    size_t i = 0;
    for (auto _ : state) {
        PlainMultiply(&dst, m[(i + 1) & 63], m[i & 63]);
        benchmark::DoNotOptimize(dst);
        ++i;
    }
}

void BM_Matrix44TransformPoint(benchmark::State& state) {
    const auto m = Matrices();
    zefVector4 p = zefVector4::Set(1.0f, 2.0f, 3.0f, 0.0f);
    size_t i = 0;
    for (auto _ : state) {
        p = m[i++ & 63].TransformPoint(p, 0.0f);
        p.Scale(0.25f);
        benchmark::DoNotOptimize(p);
    }
}

void BM_PlainTransformPoint(benchmark::State& state) {
    const auto m = PlainMatrices();
    PlainVector p{1.0f, 2.0f, 3.0f, 0.0f};
    size_t i = 0;
    for (auto _ : state) {
        p = PlainTransformPoint(m[i++ & 63], p);
        p.x *= 0.25f;
        p.y *= 0.25f;
        p.z *= 0.25f;
        benchmark::DoNotOptimize(p);
    }
}

void BM_QuaternionSlerp(benchmark::State& state) {
    const auto q = Quaternions();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(zefQuaternion::Slerp(q[i & 63], q[(i + 1) & 63], 0.3f));
        ++i;
    }
}

void BM_PlainSlerp(benchmark::State& state) {
    const auto src = Quaternions();
    std::vector<PlainQuaternion> q(src.size());
    for (size_t k = 0; k < src.size(); ++k)
        q[k] = PlainQuaternion{src[k].x, src[k].y, src[k].z, src[k].w};
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(PlainSlerp(q[i & 63], q[(i + 1) & 63], 0.3f));
        ++i;
    }
}

void BM_QuaternionMultiply(benchmark::State& state) {
    const auto q = Quaternions();
    zefQuaternion r = q[0];
    size_t i = 0;
    for (auto _ : state) {
        r = q[i++ & 63] * r;
        benchmark::DoNotOptimize(r);
    }
}

BENCHMARK(BM_Matrix44Multiply);
BENCHMARK(BM_PlainMatrixMultiply);
BENCHMARK(BM_Matrix44TransformPoint);
BENCHMARK(BM_PlainTransformPoint);
BENCHMARK(BM_QuaternionSlerp);
BENCHMARK(BM_PlainSlerp);
BENCHMARK(BM_QuaternionMultiply);

} // namespace
