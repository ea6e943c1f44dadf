#include "graphic/shaderlibrary.h"

#include "graphic/engineshaderobject.h"

#include <atomic>

namespace Graphic {

namespace {
std::atomic<ShaderLibrary*> g_primaryShaderLibrary{nullptr};
}

ShaderLibrary* GetPrimaryShaderLibrary() { return g_primaryShaderLibrary.load(std::memory_order_acquire); }
void SetPrimaryShaderLibrary(ShaderLibrary* library) {
    g_primaryShaderLibrary.store(library, std::memory_order_release);
}

void ShaderLibrary::GetPermutationShader(GraphicDevice*, uint16_t lowFlags, uint16_t optionKey,
                                         const MaterialTemplate* material, EngineShaderObject** outVertex,
                                         EngineShaderObject** outPixel) {
    const bool pixel = outPixel != nullptr;
    const uint32_t key = uint32_t(optionKey) << 16 | lowFlags;
    m_requests.push_back(Request{pixel, key, material});
    EngineShaderObject** out = pixel ? outPixel : outVertex;
    if (!out)
        return;
    for (const Entry& e : m_permutations)
        if (e.pixel == pixel && e.key == key && e.material == material) {
            *out = e.shader;
            return;
        }
    auto* shader = new EngineShaderObject(pixel ? EngineShaderObject::Stage::kPixel : EngineShaderObject::Stage::kVertex);
    if (shader)
        m_permutations.push_back(Entry{pixel, key, material, shader});
    *out = shader;
}

void ShaderLibrary::AddPermutationShader(bool pixel, uint32_t key, const MaterialTemplate* material,
                                         EngineShaderObject* shader) {
    m_permutations.push_back(Entry{pixel, key, material, shader});
}

void ShaderLibrary::ReleaseShaders() {
    for (EngineShaderObject* s : m_builtInVertex)
        delete s;
    for (EngineShaderObject* s : m_builtInPixel)
        delete s;
    for (const Entry& e : m_permutations)
        delete e.shader;
    m_builtInVertex.clear();
    m_builtInPixel.clear();
    m_permutations.clear();
}

} // namespace Graphic
