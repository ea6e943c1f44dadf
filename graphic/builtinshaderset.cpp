#include "graphic/builtinshaderset.h"

#include "graphic/shaderlibrary.h"
#include "graphic/shaderpermutation.h"
#include "system/math/crc32.h"

namespace Graphic {

namespace {
constexpr uint16_t kVertexOptionValues[9] = {0x2, 0x4, 0x8, 0x10, 0x20, 0x40, 0x80, 0x100, 0x0};
}

void BuiltInShaderSet::Build(uint32_t baseFlags, const MaterialTemplate* material, ShaderLibrary* library) {
    static const uint32_t diffuseMapId = Crc32::HashString("DiffuseMap");
    static const uint32_t glowIntensityId = Crc32::HashString("GlowIntensity");
    *this = BuiltInShaderSet{};
    if (!library)
        return;
    const auto low = uint16_t((baseFlags & 0xffbfu) | 0x20u);

    for (uint32_t i = 0; i < 512; ++i) {
        uint16_t high = 0x11;
        for (uint32_t b = 0; b < 9; ++b)
            if (i & (1u << b))
                high = uint16_t(high | 1u | kVertexOptionValues[b]);
        if ((high & 0x6u) != 0 || (high & 0x11u) != 0x11u)
            continue;
        EngineShaderObject* shader = nullptr;
        library->GetPermutationShader(nullptr, low, high, material, &shader, nullptr);
        if (material)
            if (const ShaderPermutation* record = material->FindVertexPermutation(ShaderPermutationKey{low, high}))
                vertexFlags = uint16_t(vertexFlags | record->flags);
        vertexShaders[high / 2] = shader;
    }

    for (uint32_t j = 0; j < 16; ++j) {
        uint16_t key2 = 1;
        for (uint32_t k = 0; k < 4; ++k)
            if (j & (1u << k))
                key2 = uint16_t(key2 | (1u << k));
        EngineShaderObject* shader = nullptr;
        library->GetPermutationShader(nullptr, low, key2, material, nullptr, &shader);
        pixelShaders[key2] = shader;
        const ShaderPermutation* record =
            material ? material->FindPixelPermutation(ShaderPermutationKey{low, key2}) : nullptr;
        if (record)
            pixelFlags = uint16_t(pixelFlags | record->flags);
        if (j == 0) {
            diffuseMapSampler = record ? record->GetSampler(diffuseMapId) : kAbsent;
            glowIntensityRegister = record ? record->GetRegister(glowIntensityId) : kAbsent;
        }
    }
}

BuiltInShaderSet& GetBuiltInShaderSet(uint32_t which) {
    static BuiltInShaderSet sets[2];
    return sets[which & 1];
}

void BuildBuiltInShaderSets(const MaterialTemplate* defaultMaterial) {
    GetBuiltInShaderSet(0).Build(0, defaultMaterial, GetPrimaryShaderLibrary());
    GetBuiltInShaderSet(1).Build(3, defaultMaterial, GetPrimaryShaderLibrary());
}

} // namespace Graphic
