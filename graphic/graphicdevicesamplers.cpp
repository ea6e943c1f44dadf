// GraphicDevice: sampler states, textures and the filter configuration.
#include "graphic/devicecaps.h"
#include "graphic/displayoptions.h"
#include "graphic/graphicdevice.h"
#include "kestle/thread/assert.h"

#include <cstring>

namespace Graphic {

namespace Dx9 = Platform::D3d9;

void GraphicDevice::SetSamplerState(uint32_t sampler, uint32_t state, uint32_t value) {
    if (sampler >= 16 || state >= 16) {
        KESTLE_ASSERT(sampler < 16 && state < 16, "sampler state out of range");
        return;
    }
    if (state == Dx9::Samp::kMagFilter && value == Dx9::kTexfLinear)
        value = m_defaultMagFilter;
    else if (state == Dx9::Samp::kMinFilter && value == Dx9::kTexfLinear)
        value = m_defaultMinFilter;
    m_samplersTouched |= 1u << sampler;
    if (m_samplerStates[sampler][state] == value)
        return;
    if (m_recording)
        m_commandBuffer.RecordSetSamplerState(sampler, state, value);
    else if (m_device)
        m_device->SetSamplerState(sampler, state, value);
    m_samplerStates[sampler][state] = value;
}

void GraphicDevice::SetVertexSamplerState(uint32_t vertexSampler, uint32_t state, uint32_t value) {
    if (vertexSampler >= 4 || state >= 16) {
        KESTLE_ASSERT(vertexSampler < 4 && state < 16, "vertex sampler state out of range");
        return;
    }
    if (m_vertexSamplerStates[vertexSampler][state] == value)
        return;
    const uint32_t number = Dx9::kVertexTextureSampler0 + vertexSampler;
    if (m_recording)
        m_commandBuffer.RecordSetSamplerState(number, state, value);
    else if (m_device)
        m_device->SetSamplerState(number, state, value);
    m_vertexSamplerStates[vertexSampler][state] = value;
}

void GraphicDevice::SetTexture(uint32_t sampler, Dx9::BaseTexture* texture) {
    if (sampler >= 16) {
        KESTLE_ASSERT(sampler < 16, "sampler out of range");
        return;
    }
    if (m_textures[sampler] == texture)
        return;
    if (m_recording)
        m_commandBuffer.RecordSetTexture(sampler, texture);
    else if (m_device)
        m_device->SetTexture(sampler, texture);
    m_textures[sampler] = texture;
}

void GraphicDevice::SetSamplerAddressModes(uint32_t sampler, uint32_t u, uint32_t v, uint32_t w) {
    SetSamplerState(sampler, Dx9::Samp::kAddressU, u);
    SetSamplerState(sampler, Dx9::Samp::kAddressV, v);
    SetSamplerState(sampler, Dx9::Samp::kAddressW, w);
}

void GraphicDevice::SetSamplerFilters(uint32_t sampler, uint32_t mag, uint32_t min, uint32_t mip) {
    SetSamplerState(sampler, Dx9::Samp::kMagFilter, mag);
    SetSamplerState(sampler, Dx9::Samp::kMinFilter, min);
    SetSamplerState(sampler, Dx9::Samp::kMipFilter, mip);
}

void GraphicDevice::UnbindTextures() {
    for (uint32_t s = 0; s < 16; ++s)
        if (m_textures[s])
            SetTexture(s, nullptr);
}

void GraphicDevice::RestoreSamplerDefaults() {
    uint32_t mask = m_samplersTouched;
    m_samplersTouched = 0;
    for (uint32_t s = 0; mask && s < 16; ++s, mask >>= 1) {
        if (!(mask & 1))
            continue;
        SetSamplerAddressModes(s, Dx9::kTaddressWrap, Dx9::kTaddressWrap, Dx9::kTaddressWrap);
        SetSamplerState(s, Dx9::Samp::kMinFilter, Dx9::kTexfLinear);
        SetSamplerState(s, Dx9::Samp::kMagFilter, Dx9::kTexfLinear);
        SetSamplerState(s, Dx9::Samp::kMipFilter, Dx9::kTexfLinear);
    }
    SetSamplerFilters(15, Dx9::kTexfPoint, Dx9::kTexfPoint, Dx9::kTexfNone);
    SetSamplerFilters(8, Dx9::kTexfPoint, Dx9::kTexfPoint, Dx9::kTexfNone);
    SetSamplerFilters(12, Dx9::kTexfLinear, Dx9::kTexfLinear, Dx9::kTexfLinear);
    SetSamplerAddressModes(12, Dx9::kTaddressClamp, Dx9::kTaddressClamp, Dx9::kTaddressClamp);
    SetSamplerFilters(7, Dx9::kTexfLinear, Dx9::kTexfLinear, Dx9::kTexfNone);
    SetSamplerAddressModes(7, Dx9::kTaddressClamp, Dx9::kTaddressClamp, Dx9::kTaddressClamp);
}

void GraphicDevice::SetCaps(const DeviceCaps* caps) {
    m_caps = caps;
    m_anisotropicMinFilter = caps && caps->anisotropicMinification ? Dx9::kTexfAnisotropic : Dx9::kTexfLinear;
    m_anisotropicMagFilter = caps && caps->anisotropicMagnification ? Dx9::kTexfAnisotropic : Dx9::kTexfLinear;
}

void GraphicDevice::ConfigureFiltering(bool anisotropic, uint32_t level) {
    if (anisotropic) {
        m_maxAnisotropy = level < 1 ? 1 : (level > 16 ? 16 : level);
        m_defaultMagFilter = m_anisotropicMagFilter;
        m_defaultMinFilter = m_anisotropicMinFilter;
    } else {
        m_maxAnisotropy = 1;
        m_defaultMagFilter = Dx9::kTexfLinear;
        m_defaultMinFilter = Dx9::kTexfLinear;
    }
}

void GraphicDevice::SetMipLodBias(uint32_t biasBits) { m_mipLodBias = biasBits; }

void GraphicDevice::ApplyFilterSettings(const DisplayOptions& options) {
    uint32_t bits = 0;
    if (options.OverrideMipLodBias)
        std::memcpy(&bits, &options.MipLodBias, sizeof bits);
    m_mipLodBias = bits;
    if (options.UseAnisotropicFiltering)
        ConfigureFiltering(true, options.MaxAnisotropy);
    else
        ConfigureFiltering(false, 1);
}

} // namespace Graphic
