// Closest-point queries on a 1,000-point road (8 samples a point) as a rider
// asks them every frame: with the hint carried from the previous answer, and
// without. Curve evaluation with a carried segment hint and without.
#include "kestle/memory/membootstrap.h"
#include "system/curves/splinecurve.h"
#include "system/curves/splinepath.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

constexpr uint32_t kPoints = 1000;
constexpr uint32_t kSamples = 8;
constexpr uint32_t kQueries = 4096;

void EnsureMemory() {
    static bool started = false;
    if (!started) {
        started = true;
        System::Memory::BootstrapStart();
    }
}

// A gently winding road, 10 units between control points.
zefVector4 Road(float s) { return zefVector4::Set(s, 40.0f * std::sin(s * 0.01f), 0.0f, 0.0f); }

SplinePath* BuildRoad() {
    EnsureMemory();
    auto* path = new SplinePath();
    for (uint32_t i = 0; i < kPoints; ++i) {
        SplinePoint* point = SplinePoint::Create();
        const zefVector4 p = Road(10.0f * float(i));
        point->m_position = zefVector3::Set(p.x, p.y, p.z);
        for (uint32_t k = 0; k < kSamples; ++k)
            point->m_subPoints.PushBack(Road(10.0f * (float(i) + float(k) / kSamples)));
        path->AddPoint(point);
    }
    return path;
}

// A rider moving along the road, a little off it.
std::vector<zefVector4> RiderPositions() {
    std::vector<zefVector4> positions;
    const float end = 10.0f * float(kPoints - 1);
    for (uint32_t q = 0; q < kQueries; ++q) {
        zefVector4 p = Road(end * float(q) / kQueries);
        p.y += 1.5f;
        positions.push_back(p);
    }
    return positions;
}

void ClosestPointHinted(benchmark::State& state) {
    SplinePath* path = BuildRoad();
    const std::vector<zefVector4> riders = RiderPositions();
    SplineIndex hint;
    zefVector4 direction = zefVector4::Zero();
    uint32_t q = 0;
    for (auto _ : state) {
        if (q == kQueries) {
            q = 0;
            hint = SplineIndex();
        }
        SplineIndex index;
        benchmark::DoNotOptimize(path->GetClosestPoint(riders[q++], &index, &direction, &hint));
        hint = index;
    }
    delete path;
}

void ClosestPointUnhinted(benchmark::State& state) {
    SplinePath* path = BuildRoad();
    const std::vector<zefVector4> riders = RiderPositions();
    zefVector4 direction = zefVector4::Zero();
    uint32_t q = 0;
    for (auto _ : state) {
        if (q == kQueries)
            q = 0;
        SplineIndex index;
        benchmark::DoNotOptimize(path->GetClosestPoint(riders[q++], &index, &direction, nullptr));
    }
    delete path;
}

SplineCurve* BuildCurve() {
    EnsureMemory();
    auto* curve = new SplineCurve();
    for (uint32_t i = 0; i < kPoints; ++i)
        curve->AddPoint(Road(10.0f * float(i)));
    curve->SetLength(31.0f);
    curve->Prepare(PREPARECURVE_COMPUTE_NEW_TIMES);
    return curve;
}

void EvaluateCarriedHint(benchmark::State& state) {
    SplineCurve* curve = BuildCurve();
    int32_t hint = -1;
    float t = 0.0f;
    zefVector4 out;
    for (auto _ : state) {
        t += 0.001f;
        if (t > 31.0f) {
            t = 0.0f;
            hint = -1;
        }
        curve->Evaluate(t, &out, &hint);
        benchmark::DoNotOptimize(out);
    }
    delete curve;
}

void EvaluateWithoutHint(benchmark::State& state) {
    SplineCurve* curve = BuildCurve();
    float t = 0.0f;
    zefVector4 out;
    for (auto _ : state) {
        t += 0.001f;
        if (t > 31.0f)
            t = 0.0f;
        int32_t hint = -1;
        curve->Evaluate(t, &out, &hint);
        benchmark::DoNotOptimize(out);
    }
    delete curve;
}

} // namespace

BENCHMARK(ClosestPointHinted);
BENCHMARK(ClosestPointUnhinted);
BENCHMARK(EvaluateCarriedHint);
BENCHMARK(EvaluateWithoutHint);
