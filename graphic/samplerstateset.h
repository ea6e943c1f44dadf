#pragma once
// The render pipeline's deferred texture and sampler-state set: bindings collected
// before a draw's states are applied. Values are stored as given; GraphicDevice
// substitutes the default filters when the set is applied through it.

#include "platform/d3d9/d3d9.h"

#include <cstdint>

namespace Graphic {

class GraphicDevice;

struct SamplerStateSet {
    static constexpr uint32_t kSamplers = 16;
    static constexpr uint32_t kStates = Platform::D3d9::Samp::kStateCount;

    int32_t lowestTexture = int32_t(kSamplers);
    int32_t highestTexture = -1;
    Platform::D3d9::BaseTexture* textures[kSamplers] = {};
    uint8_t textureChanged[kSamplers] = {};

    int32_t lowestSampler = int32_t(kSamplers);
    int32_t highestSampler = -1;
    int32_t lowestState[kSamplers];
    int32_t highestState[kSamplers];
    uint32_t values[kSamplers][kStates] = {};
    uint8_t changed[kSamplers][kStates] = {};

    SamplerStateSet() { Clear(); }
    void Clear();
    void SetTexture(uint32_t sampler, Platform::D3d9::BaseTexture* texture);
    void SetState(uint32_t sampler, uint32_t state, uint32_t value);
    // Sends every changed entry through the device's cached setters, then clears the set.
    void Apply(GraphicDevice& device);
};

} // namespace Graphic
