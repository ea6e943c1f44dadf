#pragma once
// Counted holders of device objects the engine shares. The count starts at 0 and the
// creator takes the first reference; at 0 the holder is deleted through the memory
// interface. An owning holder releases its device object when deleted; a shared
// reference wraps an object somebody else created after taking its own reference.
// Counts change atomically, so holders may be shared across threads.

#include "kestle/memory/memallochelper.h"
#include "platform/d3d9/d3d9.h"

#include <atomic>
#include <cstdint>

namespace Graphic {

class ResourceHolder {
public:
    KESTLE_MEMORY_OPERATORS

    virtual ~ResourceHolder() {
        if (m_object)
            m_object->Release();
    }
    ResourceHolder(const ResourceHolder&) = delete;
    ResourceHolder& operator=(const ResourceHolder&) = delete;

    void AddRef() { m_count.fetch_add(1, std::memory_order_relaxed); }
    // The new count; the holder is gone once it answers 0.
    uint32_t Release() {
        const uint32_t left = m_count.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (left == 0)
            delete this;
        return left;
    }
    uint32_t GetRefCount() const { return m_count.load(std::memory_order_relaxed); }
    Platform::D3d9::Unknown* GetUnknown() const { return m_object; }

protected:
    ResourceHolder() = default;
    std::atomic<uint32_t> m_count{0};
    Platform::D3d9::Unknown* m_object = nullptr;
};

// Holders whose object can be bound to a sampler.
class TextureHolderBase : public ResourceHolder {
public:
    Platform::D3d9::BaseTexture* GetBaseTexture() const {
        return static_cast<Platform::D3d9::BaseTexture*>(m_object);
    }
};

template <typename T, typename Base = ResourceHolder>
class DeviceObjectHolder final : public Base {
public:
    DeviceObjectHolder() = default;
    T* Get() const { return static_cast<T*>(this->m_object); }
    // The creator writes the new object here.
    void Adopt(T* object) { this->m_object = object; }
};

using VertexBufferHolder = DeviceObjectHolder<Platform::D3d9::VertexBuffer>;
using IndexBufferHolder = DeviceObjectHolder<Platform::D3d9::IndexBuffer>;
using TextureHolder = DeviceObjectHolder<Platform::D3d9::Texture, TextureHolderBase>;
using CubeTextureHolder = DeviceObjectHolder<Platform::D3d9::CubeTexture, TextureHolderBase>;
using VolumeTextureHolder = DeviceObjectHolder<Platform::D3d9::VolumeTexture, TextureHolderBase>;
using PixelShaderHolder = DeviceObjectHolder<Platform::D3d9::PixelShader>;
using VertexShaderHolder = DeviceObjectHolder<Platform::D3d9::VertexShader>;

// Wraps a texture made elsewhere (render targets, textures from pixel data) with a
// reference of its own.
class SharedTextureReference final : public TextureHolderBase {
public:
    explicit SharedTextureReference(Platform::D3d9::BaseTexture* texture) {
        if (texture)
            texture->AddRef();
        m_object = texture;
    }
    // A new holder with its first reference taken; null when memory is short.
    static SharedTextureReference* Create(Platform::D3d9::BaseTexture* texture) {
        auto* h = new SharedTextureReference(texture);
        if (h)
            h->AddRef();
        return h;
    }
};

// The object of a holder, null for an absent holder.
template <typename H>
inline auto HolderObject(const H* holder) -> decltype(holder->Get()) {
    return holder ? holder->Get() : nullptr;
}
inline Platform::D3d9::BaseTexture* HolderTexture(const TextureHolderBase* holder) {
    return holder ? holder->GetBaseTexture() : nullptr;
}

} // namespace Graphic
