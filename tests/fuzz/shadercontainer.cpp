// A shader container's bytes: read as a container, given to the headless device as a
// vertex and a pixel shader, and read for its constant table. A container that reads
// must write back to bytes that read the same.
#include "platform/d3d9/devicehelpers.h"
#include "platform/d3d9/headlessdevice.h"
#include "platform/d3d9/shadercontainer.h"

#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace Platform::D3d9;
    // An exact-size copy, so a read past the end is caught.
    std::vector<uint8_t> bytes(data, data + size);
    ShaderContainer c;
    std::string error;
    if (ReadShaderContainer(bytes.data(), bytes.size(), &c, &error)) {
        const std::vector<uint8_t> again = WriteShaderContainer(c);
        ShaderContainer d;
        if (!ReadShaderContainer(again.data(), again.size(), &d, &error) || d.name != c.name ||
            d.constants.size() != c.constants.size())
            __builtin_trap();
    } else if (error.empty()) {
        __builtin_trap();
    }
    ConstantTable* table = nullptr;
    if (GetShaderConstantTable(bytes.data(), bytes.size(), &table) >= 0 && table)
        table->Release();
    static HeadlessFactory* factory = new HeadlessFactory();
    static Device* device = [] {
        PresentParameters p{};
        p.backBufferWidth = 4;
        p.backBufferHeight = 4;
        Device* d = nullptr;
        factory->CreateDevice(0, kDevTypeHal, nullptr, 0, &p, &d);
        static_cast<HeadlessDevice*>(d)->SetCallLogMode(CallLogMode::kCountOnly);
        return d;
    }();
    VertexShader* vs = nullptr;
    PixelShader* ps = nullptr;
    device->CreateVertexShader(bytes.data(), uint32_t(bytes.size()), &vs);
    device->CreatePixelShader(bytes.data(), uint32_t(bytes.size()), &ps);
    device->SetVertexShader(vs);
    device->SetPixelShader(ps);
    device->SetVertexShader(nullptr);
    device->SetPixelShader(nullptr);
    if (vs)
        vs->Release();
    if (ps)
        ps->Release();
    return 0;
}
