#pragma once
// Permutation records of a material template: each stores its key, a 16-bit flag word
// and its parameters, and answers the sampler of a texture parameter or the register of
// a constant parameter by string id (0xffff when absent).

#include "graphic/shaderpermutationkey.h"

#include <cstdint>
#include <vector>

namespace Graphic {

struct ShaderPermutation {
    struct Parameter {
        uint32_t stringId;
        uint16_t slot;  // sampler or constant register
    };
    static constexpr uint32_t kAbsent = 0xffff;

    ShaderPermutationKey key;
    uint16_t flags = 0;
    std::vector<Parameter> textures;
    std::vector<Parameter> constants;

    uint32_t GetSampler(uint32_t stringId) const { return Find(textures, stringId); }
    uint32_t GetRegister(uint32_t stringId) const { return Find(constants, stringId); }

private:
    static uint32_t Find(const std::vector<Parameter>& list, uint32_t id) {
        for (const Parameter& p : list)
            if (p.stringId == id)
                return p.slot;
        return kAbsent;
    }
};

// The permutation records of a material template, by stage.
struct MaterialTemplate {
    std::vector<ShaderPermutation> vertexPermutations;
    std::vector<ShaderPermutation> pixelPermutations;

    const ShaderPermutation* FindVertexPermutation(const ShaderPermutationKey& key) const {
        return ShaderPermutationKey::FindInList(vertexPermutations.data(), uint32_t(vertexPermutations.size()), key);
    }
    const ShaderPermutation* FindPixelPermutation(const ShaderPermutationKey& key) const {
        return ShaderPermutationKey::FindInList(pixelPermutations.data(), uint32_t(pixelPermutations.size()), key);
    }
};

} // namespace Graphic
