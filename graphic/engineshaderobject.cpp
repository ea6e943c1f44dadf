#include "graphic/engineshaderobject.h"

#include "graphic/graphicdevice.h"
#include "platform/d3d9/devicehelpers.h"

namespace Graphic {

namespace Dx9 = Platform::D3d9;

EngineShaderObject* EngineShaderObject::Create(GraphicDevice& device, Stage stage, const void* bytes,
                                               uint32_t size) {
    auto* object = new EngineShaderObject(stage);
    if (!object)
        return nullptr;
    if (stage == Stage::kVertex)
        object->m_shader = device.CreateVertexShader(bytes, size);
    else
        object->m_shader = device.CreatePixelShader(bytes, size);
    Dx9::GetShaderConstantTable(bytes, size, &object->m_constantTable);
    object->m_constantMap.BindConstantTable(object->m_constantTable);
    return object;
}

EngineShaderObject::~EngineShaderObject() {
    if (m_constantTable)
        m_constantTable->Release();
    if (m_shader)
        m_shader->Release();
}

void EngineShaderObject::BindVertex(GraphicDevice& device) const {
    auto* holder = m_stage == Stage::kVertex ? static_cast<VertexShaderHolder*>(m_shader) : nullptr;
    device.SetVertexShader(HolderObject(holder));
}

void EngineShaderObject::BindPixel(GraphicDevice& device) const {
    auto* holder = m_stage == Stage::kPixel ? static_cast<PixelShaderHolder*>(m_shader) : nullptr;
    device.SetPixelShader(HolderObject(holder));
}

} // namespace Graphic
