#pragma once
// A counted reference to a texture with the six sampler states it wants. Binding sets
// the texture and the states on a GraphicDevice, each only when it differs from the
// shadow; a LINEAR magnification or minification filter means the configured default.

#include "graphic/resourceholder.h"
#include "kestle/memory/memallochelper.h"
#include "platform/d3d9/d3d9.h"

#include <cstdint>

namespace Graphic {

class GraphicDevice;
struct SamplerStateSet;

// The engine's enumerations of the texture classes.
enum AddressMode : uint32_t {
    AddressMode_Wrap = 0,
    AddressMode_Mirror = 1,
    AddressMode_Clamp = 2,
    AddressMode_Border = 3,
    AddressMode_MirrorOnce = 4,
    NbAddressModes = 5,
};
enum FilterType : uint32_t { Filter_Point = 0, Filter_Linear = 1, Filter_None = 2 };

// Engine value to device value; anything out of range gives WRAP / LINEAR.
uint32_t TranslateAddressMode(uint32_t engineValue);
uint32_t TranslateFilterType(uint32_t engineValue);

class TextureRef {
public:
    KESTLE_MEMORY_OPERATORS

    TextureRef() = default;
    virtual ~TextureRef();
    TextureRef(const TextureRef&) = delete;
    TextureRef& operator=(const TextureRef&) = delete;

    // Takes a reference on the holder (drops the one it had).
    void SetTexture(TextureHolderBase* texture);
    TextureHolderBase* GetTexture() const { return m_texture; }
    Platform::D3d9::BaseTexture* GetD3DTexture() const { return HolderTexture(m_texture); }

    void SetAddressModes(uint32_t u, uint32_t v, uint32_t w);
    void SetFilters(uint32_t mag, uint32_t min, uint32_t mip);
    void SetEngineAddressModes(uint32_t u, uint32_t v, uint32_t w);
    void SetEngineFilters(uint32_t mag, uint32_t min, uint32_t mip);
    void SetSrgb(bool srgb) { m_srgb = srgb; }

    void BindToSampler(uint32_t sampler, GraphicDevice& device) const;
    void BindToSamplerFixed(uint32_t sampler, GraphicDevice& device, bool filtered) const;
    void ReleaseTexture();
    void RecordToStateSet(uint32_t sampler, SamplerStateSet& set) const;

    uint32_t addressU() const { return m_addressU; }
    uint32_t addressV() const { return m_addressV; }
    uint32_t addressW() const { return m_addressW; }
    uint32_t magFilter() const { return m_magFilter; }
    uint32_t minFilter() const { return m_minFilter; }
    uint32_t mipFilter() const { return m_mipFilter; }
    bool srgb() const { return m_srgb; }

private:
    TextureHolderBase* m_texture = nullptr;
    uint32_t m_addressU = Platform::D3d9::kTaddressWrap;
    uint32_t m_addressV = Platform::D3d9::kTaddressWrap;
    uint32_t m_addressW = Platform::D3d9::kTaddressWrap;
    uint32_t m_magFilter = Platform::D3d9::kTexfLinear;
    uint32_t m_minFilter = Platform::D3d9::kTexfLinear;
    uint32_t m_mipFilter = Platform::D3d9::kTexfLinear;
    bool m_srgb = false;
};

} // namespace Graphic
