#pragma once
// A shader as the engine keeps it: the created device shader, the constant table read
// from its container and the constant map built from that table. Binding sets the
// device shader through the wrapper's cached setter.

#include "graphic/resourceholder.h"
#include "graphic/shaderconstantmap.h"
#include "kestle/memory/memallochelper.h"

#include <cstdint>

namespace Platform::D3d9 {
class ConstantTable;
}

namespace Graphic {

class GraphicDevice;

class EngineShaderObject {
public:
    KESTLE_MEMORY_OPERATORS

    enum class Stage : uint8_t { kVertex, kPixel };

    // Creates the device shader from container bytes, reads its constant table and
    // builds the map. A refused container gives an empty shader (binds null) whose map
    // answers -1 for every non-fixed id. Null only when memory is short.
    static EngineShaderObject* Create(GraphicDevice& device, Stage stage, const void* bytes, uint32_t size);
    // A shader object without a device shader (binds null); the least shader library
    // hands these out for permutations it has no bytes for.
    explicit EngineShaderObject(Stage stage) : m_stage(stage) {}
    ~EngineShaderObject();
    EngineShaderObject(const EngineShaderObject&) = delete;
    EngineShaderObject& operator=(const EngineShaderObject&) = delete;

    Stage GetStage() const { return m_stage; }
    const ShaderConstantMap& GetConstantMap() const { return m_constantMap; }
    ResourceHolder* GetShaderHolder() const { return m_shader; }
    const Platform::D3d9::ConstantTable* GetConstantTable() const { return m_constantTable; }
    void BindVertex(GraphicDevice& device) const;
    void BindPixel(GraphicDevice& device) const;

private:
    Platform::D3d9::ConstantTable* m_constantTable = nullptr;
    ShaderConstantMap m_constantMap;
    ResourceHolder* m_shader = nullptr;
    Stage m_stage;
};

} // namespace Graphic
