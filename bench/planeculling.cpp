// Box classification against six planes: the two-corner test beside a naive test of
// all eight corners against each plane, on the same boxes.
#include "system/math/plane.h"
#include "system/math/vector4.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

struct Box {
    zefVector4 mn, mx;
};

// The same codes by brute force: every corner of the box against every plane.
int32_t NaiveClassify(const Plane* planes, uint32_t count, const Box& b) {
    int32_t result = 0;
    for (uint32_t p = 0; p < count; ++p) {
        int front = 0;
        for (int k = 0; k < 8; ++k) {
            const float x = (k & 1) ? b.mx.x : b.mn.x, y = (k & 2) ? b.mx.y : b.mn.y, z = (k & 4) ? b.mx.z : b.mn.z;
            if (planes[p].nx * x + planes[p].ny * y + planes[p].nz * z + planes[p].d > 0.0f)
                ++front;
        }
        const int32_t r = front == 8 ? 2 : front > 0 ? 3 : 1;
        if (r == 2)
            return 2;
        result |= r;
    }
    return result;
}

struct Scene {
    Plane planes[6];
    std::vector<Box> boxes;
    Scene() {
        // A view-volume-like set: a slanted frustum around +y.
        const Plane set[6] = {{0.8f, -0.6f, 0, 0},  {-0.8f, -0.6f, 0, 0}, {0, -0.6f, 0.8f, 0},
                              {0, -0.6f, -0.8f, 0}, {0, -1, 0, 1},        {0, 1, 0, -100}};
        for (int i = 0; i < 6; ++i)
            planes[i] = set[i];
        std::mt19937 rng(11);
        std::uniform_real_distribution<float> pos(-120.0f, 120.0f), size(0.5f, 8.0f);
        for (int i = 0; i < 4096; ++i) {
            const zefVector4 c = zefVector4::Set3(pos(rng), pos(rng), pos(rng));
            const zefVector4 h = zefVector4::Set3(size(rng), size(rng), size(rng));
            boxes.push_back({zefVector4::Sub(c, h), zefVector4::Add(c, h)});
        }
    }
};

void BM_ClassifyBoxAgainstPlanes(benchmark::State& state) {
    const Scene scene;
    for (auto _ : state) {
        int32_t sum = 0;
        for (const Box& b : scene.boxes)
            sum += Plane::ClassifyBoxAgainstPlanes(scene.planes, 6, b.mn, b.mx);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(scene.boxes.size()));
}
BENCHMARK(BM_ClassifyBoxAgainstPlanes);

void BM_NaiveEightCorners(benchmark::State& state) {
    const Scene scene;
    for (auto _ : state) {
        int32_t sum = 0;
        for (const Box& b : scene.boxes)
            sum += NaiveClassify(scene.planes, 6, b);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(scene.boxes.size()));
}
BENCHMARK(BM_NaiveEightCorners);

} // namespace
