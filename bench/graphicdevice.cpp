// The device wrapper's hot paths beside their plain peers: dropped redundant render
// states beside a compare-and-store loop over a 256-entry array, a 256-register constant
// upload with 10% of the registers changed beside a memcmp plus one upload, and
// recording beside a memcpy of the same argument bytes. The headless device counts calls
// without logging them.
#include "graphic/graphicdevice.h"
#include "kestle/memory/membootstrap.h"
#include "platform/d3d9/headlessdevice.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

namespace {

namespace Dx9 = Platform::D3d9;

struct GraphicBenchRig {
    GraphicBenchRig() {
        System::Memory::BootstrapStart();
        factory = new Dx9::HeadlessFactory();
        Dx9::PresentParameters p{};
        p.backBufferWidth = 64;
        p.backBufferHeight = 64;
        Dx9::Device* d = nullptr;
        factory->CreateDevice(0, Dx9::kDevTypeHal, nullptr, 0, &p, &d);
        device = static_cast<Dx9::HeadlessDevice*>(d);
        device->SetCallLogMode(Dx9::CallLogMode::kCountOnly);
        wrapper = new Graphic::GraphicDevice(device);
        device->ClearCallLog();
    }
    ~GraphicBenchRig() {
        delete wrapper;
        factory->Release();
        System::Memory::BootstrapStop();
    }
    Dx9::HeadlessFactory* factory;
    Dx9::HeadlessDevice* device;
    Graphic::GraphicDevice* wrapper;
};

void BM_RedundantRenderStates(benchmark::State& state) {
    GraphicBenchRig rig;
    uint32_t values[256];
    for (uint32_t s = 0; s < 256; ++s)
        values[s] = rig.wrapper->GetRenderStateShadow(s);
    for (auto _ : state) {
        for (uint32_t s = 0; s < 256; ++s)
            rig.wrapper->SetRenderState(s, values[s]);
        benchmark::ClobberMemory();
    }
    if (rig.device->GetCallCount() != 0 && state.iterations() > 0)
        state.SkipWithError("a redundant set reached the device");
    state.SetItemsProcessed(state.iterations() * 256);
}
BENCHMARK(BM_RedundantRenderStates);

__attribute__((noinline)) void PeerCompareStore(uint32_t* array, uint32_t s, uint32_t v, uint32_t* sent) {
    if (array[s] != v) {
        array[s] = v;
        ++*sent;
    }
}

void BM_RedundantRenderStatesPeerArray(benchmark::State& state) {
    static uint32_t array[256];
    uint32_t values[256];
    for (uint32_t s = 0; s < 256; ++s)
        values[s] = array[s] = s * 7;
    uint32_t sent = 0;
    for (auto _ : state) {
        for (uint32_t s = 0; s < 256; ++s)
            PeerCompareStore(array, s, values[s], &sent);
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(sent);
    state.SetItemsProcessed(state.iterations() * 256);
}
BENCHMARK(BM_RedundantRenderStatesPeerArray);

// Two source files that differ in 26 registers (scattered, or one stretch): each upload
// changes those.
struct ConstantFiles {
    std::vector<float> a, b;
    explicit ConstantFiles(bool scattered) : a(256 * 4), b(256 * 4) {
        std::mt19937 random(5);
        for (float& f : a)
            f = float(random() % 100);
        b = a;
        std::vector<uint32_t> regs(256);
        for (uint32_t r = 0; r < 256; ++r)
            regs[r] = r;
        if (scattered)
            std::shuffle(regs.begin(), regs.end(), random);
        for (uint32_t k = 0; k < 26; ++k)
            b[regs[k] * 4 + 1] += 1.0f;
    }
};

void BM_ConstantUploadTenPercent(benchmark::State& state) {
    GraphicBenchRig rig;
    ConstantFiles files(state.range(0) != 0);
    bool flip = false;
    for (auto _ : state) {
        rig.wrapper->SetVertexShaderConstantsF(0, (flip ? files.b : files.a).data(), 256);
        flip = !flip;
    }
    state.SetItemsProcessed(state.iterations() * 256);
}
BENCHMARK(BM_ConstantUploadTenPercent)->ArgName("scattered")->Arg(1)->Arg(0);

void BM_ConstantUploadTenPercentPeerMemcmp(benchmark::State& state) {
    GraphicBenchRig rig;
    ConstantFiles files(state.range(0) != 0);
    std::vector<float> shadow(256 * 4, 0.0f);
    bool flip = false;
    for (auto _ : state) {
        const float* source = (flip ? files.b : files.a).data();
        if (std::memcmp(shadow.data(), source, 4096) != 0) {
            std::memcpy(shadow.data(), source, 4096);
            rig.device->SetVertexShaderConstantF(0, shadow.data(), 256);
        }
        flip = !flip;
    }
    state.SetItemsProcessed(state.iterations() * 256);
}
BENCHMARK(BM_ConstantUploadTenPercentPeerMemcmp)->ArgName("scattered")->Arg(1)->Arg(0);

// One draw's worth of recorded work: four render states, two textures, a stream, the
// indices, eight vertex and four pixel registers, a draw. None is redundant.
constexpr size_t kDrawArgumentBytes = 4 * 8 + 2 * 12 + 20 + 8 + (4 + 128) + (4 + 64) + 24;

void BM_RecordDraws(benchmark::State& state) {
    GraphicBenchRig rig;
    float constants[2][8 * 4];
    for (uint32_t k = 0; k < 32; ++k) {
        constants[0][k] = float(k);
        constants[1][k] = float(k) + 0.5f;
    }
    Dx9::Texture* textures[2] = {};
    rig.device->CreateTexture(4, 4, 1, 0, Dx9::kFmtA8R8G8B8, Dx9::kPoolManaged, &textures[0], nullptr);
    rig.device->CreateTexture(4, 4, 1, 0, Dx9::kFmtA8R8G8B8, Dx9::kPoolManaged, &textures[1], nullptr);
    constexpr uint32_t kDrawsPerBlock = 1000;
    for (auto _ : state) {
        rig.wrapper->GetCommandBuffer().Reset();
        rig.wrapper->BeginRecording();
        for (uint32_t d = 0; d < kDrawsPerBlock; ++d) {
            const uint32_t f = d & 1;
            rig.wrapper->SetRenderState(22, 1 + f);
            rig.wrapper->SetRenderState(27, f);
            rig.wrapper->SetRenderState(19, 2 + f);
            rig.wrapper->SetRenderState(20, 1 + f);
            rig.wrapper->SetTexture(0, textures[f]);
            rig.wrapper->SetTexture(1, textures[f ^ 1]);
            rig.wrapper->SetStreamSource(0, nullptr, 16 * f, 32);
            rig.wrapper->SetIndices(reinterpret_cast<Dx9::IndexBuffer*>(uintptr_t(16 + 16 * f)));
            rig.wrapper->SetVertexShaderConstantsF(8, constants[f], 8);
            rig.wrapper->SetPixelShaderConstantsF(4, constants[f], 4);
            rig.wrapper->DrawIndexedPrimitive(4, 0, 0, 100, 0, 50);
        }
        Graphic::CommandSpan span;
        rig.wrapper->EndRecording(span);
        benchmark::DoNotOptimize(span.end);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kDrawsPerBlock * int64_t(kDrawArgumentBytes));
    textures[0]->Release();
    textures[1]->Release();
}
BENCHMARK(BM_RecordDraws);

void BM_RecordDrawsPeerMemcpy(benchmark::State& state) {
    constexpr uint32_t kDrawsPerBlock = 1000;
    std::vector<uint8_t> source(kDrawArgumentBytes * 2, 1);
    std::vector<uint8_t> area(kDrawArgumentBytes * kDrawsPerBlock);
    for (auto _ : state) {
        uint8_t* out = area.data();
        for (uint32_t d = 0; d < kDrawsPerBlock; ++d) {
            std::memcpy(out, source.data() + (d & 1), kDrawArgumentBytes);
            out += kDrawArgumentBytes;
        }
        benchmark::DoNotOptimize(area.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kDrawsPerBlock * int64_t(kDrawArgumentBytes));
}
BENCHMARK(BM_RecordDrawsPeerMemcpy);

} // namespace
