#pragma once
// The two built-in shader sets prepared for the default material: every valid vertex
// option combination and every pixel option key of one base-flag word, with the OR of
// their permutation flag words and where the first pixel shader reads "DiffuseMap" and
// "GlowIntensity".

#include <cstdint>

namespace Graphic {

class EngineShaderObject;
class ShaderLibrary;
struct MaterialTemplate;

struct BuiltInShaderSet {
    static constexpr uint32_t kAbsent = 0xffff;

    EngineShaderObject* pixelShaders[16] = {};    // by pixel option key (odd keys 1-15)
    EngineShaderObject* vertexShaders[256] = {};  // by vertex option key / 2
    uint32_t diffuseMapSampler = kAbsent;
    uint32_t glowIntensityRegister = kAbsent;
    uint16_t pixelFlags = 0;
    uint16_t vertexFlags = 0;

    void Build(uint32_t baseFlags, const MaterialTemplate* material, ShaderLibrary* library);
};

// Sets A (base flags 0, low half 0x20) and B (base flags 3, low half 0x23).
BuiltInShaderSet& GetBuiltInShaderSet(uint32_t which);
// Builds both for the default material from the primary shader library; called after the
// devices exist and after every reset.
void BuildBuiltInShaderSets(const MaterialTemplate* defaultMaterial);

} // namespace Graphic
