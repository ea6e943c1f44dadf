#include "graphic/textureref.h"

#include "graphic/graphicdevice.h"
#include "graphic/samplerstateset.h"

namespace Graphic {

namespace Dx9 = Platform::D3d9;

uint32_t TranslateAddressMode(uint32_t engineValue) {
    switch (engineValue) {
    case AddressMode_Mirror:
        return Dx9::kTaddressMirror;
    case AddressMode_Clamp:
        return Dx9::kTaddressClamp;
    case AddressMode_Border:
        return Dx9::kTaddressBorder;
    case AddressMode_MirrorOnce:
        return Dx9::kTaddressMirrorOnce;
    default:
        return Dx9::kTaddressWrap;
    }
}

uint32_t TranslateFilterType(uint32_t engineValue) {
    switch (engineValue) {
    case Filter_Point:
        return Dx9::kTexfPoint;
    case Filter_None:
        return Dx9::kTexfNone;
    default:
        return Dx9::kTexfLinear;
    }
}

TextureRef::~TextureRef() { ReleaseTexture(); }

void TextureRef::SetTexture(TextureHolderBase* texture) {
    if (texture)
        texture->AddRef();
    ReleaseTexture();
    m_texture = texture;
}

void TextureRef::ReleaseTexture() {
    if (m_texture)
        m_texture->Release();
    m_texture = nullptr;
}

void TextureRef::SetAddressModes(uint32_t u, uint32_t v, uint32_t w) {
    m_addressU = u;
    m_addressV = v;
    m_addressW = w;
}

void TextureRef::SetFilters(uint32_t mag, uint32_t min, uint32_t mip) {
    m_magFilter = mag;
    m_minFilter = min;
    m_mipFilter = mip;
}

void TextureRef::SetEngineAddressModes(uint32_t u, uint32_t v, uint32_t w) {
    SetAddressModes(TranslateAddressMode(u), TranslateAddressMode(v), TranslateAddressMode(w));
}

void TextureRef::SetEngineFilters(uint32_t mag, uint32_t min, uint32_t mip) {
    SetFilters(TranslateFilterType(mag), TranslateFilterType(min), TranslateFilterType(mip));
}

void TextureRef::BindToSampler(uint32_t sampler, GraphicDevice& device) const {
    device.SetTexture(sampler, GetD3DTexture());
    device.SetSamplerState(sampler, Dx9::Samp::kAddressU, m_addressU);
    device.SetSamplerState(sampler, Dx9::Samp::kAddressV, m_addressV);
    device.SetSamplerState(sampler, Dx9::Samp::kAddressW, m_addressW);
    device.SetSamplerState(sampler, Dx9::Samp::kMinFilter, m_minFilter);
    device.SetSamplerState(sampler, Dx9::Samp::kMagFilter, m_magFilter);
    device.SetSamplerState(sampler, Dx9::Samp::kMipFilter, m_mipFilter);
}

void TextureRef::BindToSamplerFixed(uint32_t sampler, GraphicDevice& device, bool filtered) const {
    device.SetTexture(sampler, GetD3DTexture());
    if (filtered) {
        device.SetSamplerAddressModes(sampler, Dx9::kTaddressWrap, Dx9::kTaddressWrap, Dx9::kTaddressWrap);
        device.SetSamplerFilters(sampler, Dx9::kTexfLinear, Dx9::kTexfLinear, Dx9::kTexfLinear);
    } else {
        device.SetSamplerAddressModes(sampler, Dx9::kTaddressClamp, Dx9::kTaddressClamp, Dx9::kTaddressWrap);
        device.SetSamplerFilters(sampler, Dx9::kTexfPoint, Dx9::kTexfPoint, Dx9::kTexfPoint);
    }
}

void TextureRef::RecordToStateSet(uint32_t sampler, SamplerStateSet& set) const {
    set.SetTexture(sampler, GetD3DTexture());
    set.SetState(sampler, Dx9::Samp::kAddressU, m_addressU);
    set.SetState(sampler, Dx9::Samp::kAddressV, m_addressV);
    set.SetState(sampler, Dx9::Samp::kAddressW, m_addressW);
    set.SetState(sampler, Dx9::Samp::kMinFilter, m_minFilter);
    set.SetState(sampler, Dx9::Samp::kMagFilter, m_magFilter);
    set.SetState(sampler, Dx9::Samp::kMipFilter, m_mipFilter);
}

} // namespace Graphic
