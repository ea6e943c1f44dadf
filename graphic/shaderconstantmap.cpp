#include "graphic/shaderconstantmap.h"

#include "graphic/shaderconstantnames.h"
#include "kestle/memory/memalloc.h"
#include "platform/d3d9/devicehelpers.h"

namespace Graphic {

ShaderConstantMap::~ShaderConstantMap() { FreePairs(); }

void ShaderConstantMap::FreePairs() {
    System::Memory::FreeBlock(m_pairs);
    m_pairs = nullptr;
}

int32_t ShaderConstantMap::GetRegister(uint32_t constantId) const {
    if (constantId < kShaderConstantNameCount && ShaderConstantFixedRegisters[constantId] >= 0)
        return ShaderConstantFixedRegisters[constantId];
    if (m_count > 0)
        for (int32_t i = 0; i < m_count; ++i)
            if (m_pairs[i].constantId == constantId)
                return m_pairs[i].reg;
    return -1;
}

void ShaderConstantMap::BindConstantTable(const Platform::D3d9::ConstantTable* table) {
    FreePairs();
    if (!table) {
        m_count = -1;
        return;
    }
    m_count = 0;
    const uint32_t n = table->GetConstantCount();
    uint32_t wanted = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const int32_t id = FindShaderConstantId(table->GetConstant(i).name.c_str());
        if (id >= 0 && ShaderConstantFixedRegisters[id] < 0)
            ++wanted;
    }
    if (wanted == 0)
        return;
    m_pairs = static_cast<Pair*>(System::Memory::AllocateArray(wanted, sizeof(Pair), nullptr));
    if (!m_pairs)
        return;
    for (uint32_t i = 0; i < n; ++i) {
        const Platform::D3d9::ShaderConstant& c = table->GetConstant(i);
        const int32_t id = FindShaderConstantId(c.name.c_str());
        if (id >= 0 && ShaderConstantFixedRegisters[id] < 0)
            m_pairs[m_count++] = Pair{c.registerIndex, uint16_t(id)};
    }
}

} // namespace Graphic
