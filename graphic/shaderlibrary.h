#pragma once
// The shader library of a display device: its built-in shaders by index and the shaders
// of material permutations by key. This form hands out one shader object per (stage,
// material, key), creating an empty one for a key it has not seen, and keeps the
// requests in order; the material system extends it with permutation compilation.

#include "graphic/shaderpermutationkey.h"

#include <cstdint>
#include <vector>

namespace Graphic {

class EngineShaderObject;
class GraphicDevice;
struct MaterialTemplate;

class ShaderLibrary {
public:
    struct Request {
        bool pixel;
        uint32_t key;
        const MaterialTemplate* material;
    };

    ShaderLibrary() = default;
    ~ShaderLibrary() { ReleaseShaders(); }
    ShaderLibrary(const ShaderLibrary&) = delete;
    ShaderLibrary& operator=(const ShaderLibrary&) = delete;

    // Takes ownership.
    void AddBuiltInVertexShader(EngineShaderObject* shader) { m_builtInVertex.push_back(shader); }
    void AddBuiltInPixelShader(EngineShaderObject* shader) { m_builtInPixel.push_back(shader); }
    // No range check: an index outside the list is the caller's bug.
    EngineShaderObject* GetBuiltInVertexShader(uint32_t index) const { return m_builtInVertex[index]; }
    EngineShaderObject* GetBuiltInPixelShader(uint32_t index) const { return m_builtInPixel[index]; }

    // Exactly one of outVertex and outPixel is given.
    void GetPermutationShader(GraphicDevice* device, uint16_t lowFlags, uint16_t optionKey,
                              const MaterialTemplate* material, EngineShaderObject** outVertex,
                              EngineShaderObject** outPixel);
    // Puts a shader (owned) in front of the permutation of that key.
    void AddPermutationShader(bool pixel, uint32_t key, const MaterialTemplate* material, EngineShaderObject* shader);
    const std::vector<Request>& GetRequests() const { return m_requests; }
    void ClearRequests() { m_requests.clear(); }
    void ReleaseShaders();

private:
    struct Entry {
        bool pixel;
        uint32_t key;
        const MaterialTemplate* material;
        EngineShaderObject* shader;
    };
    std::vector<EngineShaderObject*> m_builtInVertex;
    std::vector<EngineShaderObject*> m_builtInPixel;
    std::vector<Entry> m_permutations;
    std::vector<Request> m_requests;
};

// The library of the display device in registry slot 0, which every wrapper's shader
// table points at; set by graphics start-up, null before.
ShaderLibrary* GetPrimaryShaderLibrary();
void SetPrimaryShaderLibrary(ShaderLibrary* library);

} // namespace Graphic
