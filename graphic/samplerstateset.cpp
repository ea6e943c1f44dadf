#include "graphic/samplerstateset.h"

#include "graphic/graphicdevice.h"

#include <cstring>

namespace Graphic {

void SamplerStateSet::Clear() {
    lowestTexture = int32_t(kSamplers);
    highestTexture = -1;
    std::memset(textures, 0, sizeof textures);
    std::memset(textureChanged, 0, sizeof textureChanged);
    lowestSampler = int32_t(kSamplers);
    highestSampler = -1;
    for (uint32_t s = 0; s < kSamplers; ++s) {
        lowestState[s] = int32_t(kStates);
        highestState[s] = -1;
    }
    std::memset(values, 0, sizeof values);
    std::memset(changed, 0, sizeof changed);
}

void SamplerStateSet::SetTexture(uint32_t sampler, Platform::D3d9::BaseTexture* texture) {
    const auto s = int32_t(sampler);
    lowestTexture = s < lowestTexture ? s : lowestTexture;
    highestTexture = s > highestTexture ? s : highestTexture;
    textures[sampler] = texture;
    textureChanged[sampler] = 1;
}

void SamplerStateSet::SetState(uint32_t sampler, uint32_t state, uint32_t value) {
    const auto s = int32_t(sampler);
    const auto t = int32_t(state);
    lowestSampler = s < lowestSampler ? s : lowestSampler;
    highestSampler = s > highestSampler ? s : highestSampler;
    lowestState[sampler] = t < lowestState[sampler] ? t : lowestState[sampler];
    highestState[sampler] = t > highestState[sampler] ? t : highestState[sampler];
    values[sampler][state] = value;
    changed[sampler][state] = 1;
}

void SamplerStateSet::Apply(GraphicDevice& device) {
    for (int32_t s = lowestTexture; s <= highestTexture; ++s)
        if (textureChanged[s])
            device.SetTexture(uint32_t(s), textures[s]);
    for (int32_t s = lowestSampler; s <= highestSampler; ++s)
        for (int32_t t = lowestState[s]; t <= highestState[s]; ++t)
            if (changed[s][t])
                device.SetSamplerState(uint32_t(s), uint32_t(t), values[s][t]);
    Clear();
}

} // namespace Graphic
