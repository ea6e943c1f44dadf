#include "platform/d3d9/devicehelpers.h"

#include <cstring>

namespace Platform::D3d9 {

uint32_t ConstantTable::Release() {
    const uint32_t left = m_count.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0)
        delete this;
    return left;
}

const ShaderConstant* ConstantTable::Find(const char* name) const {
    for (const ShaderConstant& c : m_constants)
        if (c.name == name)
            return &c;
    return nullptr;
}

Result GetShaderConstantTable(const void* function, size_t size, ConstantTable** table, std::string* error) {
    if (!table)
        return kErrInvalidCall;
    *table = nullptr;
    ShaderContainer container;
    if (!ReadShaderContainer(function, size, &container, error))
        return kErrInvalidCall;
    if (!container.hasConstantTable) {
        if (error)
            *error = "shader '" + container.name + "': constant table: absent";
        return kErrNotAvailable;
    }
    auto* t = new ConstantTable();
    t->m_constants = std::move(container.constants);
    *table = t;
    return kOk;
}

uint32_t FullMipCount(uint32_t width, uint32_t height, uint32_t depth) {
    uint32_t m = width > height ? width : height;
    m = m > depth ? m : depth;
    uint32_t levels = 1;
    while (m > 1) {
        m >>= 1;
        ++levels;
    }
    return levels;
}

Result CheckTextureRequirements(Device* device, uint32_t* width, uint32_t* height, uint32_t* levels,
                                uint32_t usage, Format* format, Pool pool) {
    (void)pool;
    if (!device)
        return kErrInvalidCall;
    Caps caps{};
    device->GetDeviceCaps(&caps);
    Format f = format ? *format : kFmtA8R8G8B8;
    Factory* factory = nullptr;
    if (device->GetFactory(&factory) >= 0 && factory) {
        if (Failed(factory->CheckDeviceFormat(0, kDevTypeHal, kFmtX8R8G8B8, usage, kRtypeTexture, f)))
            f = kFmtA8R8G8B8;
        factory->Release();
    }
    uint32_t w = width && *width ? *width : 1;
    uint32_t h = height && *height ? *height : 1;
    if (IsBlockCompressed(f)) {
        w = (w + 3) & ~3u;
        h = (h + 3) & ~3u;
    }
    if (caps.maxTextureWidth && w > caps.maxTextureWidth)
        w = caps.maxTextureWidth;
    if (caps.maxTextureHeight && h > caps.maxTextureHeight)
        h = caps.maxTextureHeight;
    const uint32_t full = FullMipCount(w, h);
    if (width)
        *width = w;
    if (height)
        *height = h;
    if (levels && (*levels == 0 || *levels > full))
        *levels = full;
    if (format)
        *format = f;
    return kOk;
}

} // namespace Platform::D3d9
