#pragma once
// The map from the engine's constant ids to a shader's registers: fixed registers come
// from the shared table, the few others from pairs read off the shader's constant table
// when it is created. Read-only after creation, so any thread may read it.

#include <cstdint>

namespace Platform::D3d9 {
class ConstantTable;
}

namespace Graphic {

class ShaderConstantMap {
public:
    struct Pair {
        uint16_t reg;
        uint16_t constantId;
    };

    ShaderConstantMap() = default;
    ~ShaderConstantMap();
    ShaderConstantMap(const ShaderConstantMap&) = delete;
    ShaderConstantMap& operator=(const ShaderConstantMap&) = delete;

    // The fixed register of the id, else the register of the first pair for it, else -1
    // (also for every non-fixed id of a shader without a constant table).
    int32_t GetRegister(uint32_t constantId) const;
    // Builds the pairs from a constant table: each constant whose name is in the name
    // table (first match) and whose id has no fixed register. Null: no table (count -1).
    void BindConstantTable(const Platform::D3d9::ConstantTable* table);
    int32_t GetCount() const { return m_count; }
    const Pair* GetPairs() const { return m_pairs; }

private:
    void FreePairs();
    int32_t m_count = -1;
    Pair* m_pairs = nullptr;
};

} // namespace Graphic
