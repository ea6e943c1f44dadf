#pragma once
// Helpers beside the device: the constant table of a created shader's container and
// the texture requirements a device places on a creation request.

#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/shadercontainer.h"

#include <atomic>
#include <string>
#include <vector>

namespace Platform::D3d9 {

class ConstantTable {
public:
    uint32_t AddRef() { return m_count.fetch_add(1, std::memory_order_relaxed) + 1; }
    uint32_t Release();
    uint32_t GetConstantCount() const { return uint32_t(m_constants.size()); }
    const ShaderConstant& GetConstant(uint32_t index) const { return m_constants[index]; }
    // The first constant of that name, or null.
    const ShaderConstant* Find(const char* name) const;

private:
    friend Result GetShaderConstantTable(const void*, size_t, ConstantTable**, std::string*);
    ConstantTable() = default;
    ~ConstantTable() = default;
    std::atomic<uint32_t> m_count{1};
    std::vector<ShaderConstant> m_constants;
};

// The constant table of a container (one reference for the caller). A container without
// a table, or one that is refused, answers an error and null; error says why.
Result GetShaderConstantTable(const void* function, size_t size, ConstantTable** table,
                              std::string* error = nullptr);

// Corrects a texture request to what the device can create: block-compressed sizes round
// up to multiples of 4, sizes clamp to the device's maximum, levels 0 or above the full
// chain become the full chain, and an unsupported format becomes A8R8G8B8.
Result CheckTextureRequirements(Device* device, uint32_t* width, uint32_t* height, uint32_t* levels,
                                uint32_t usage, Format* format, Pool pool);

uint32_t FullMipCount(uint32_t width, uint32_t height, uint32_t depth = 1);

} // namespace Platform::D3d9
