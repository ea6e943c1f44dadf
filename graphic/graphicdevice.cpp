#include "graphic/graphicdevice.h"

#include "graphic/shaderlibrary.h"
#include "kestle/thread/assert.h"
#include "platform/d3d9/devicehelpers.h"

#include <cstring>

namespace Graphic {

namespace Dx9 = Platform::D3d9;

GraphicDevice::GraphicDevice(Dx9::Device* device, GraphicDevice* stateBlockOwner, uint32_t commandCapacity)
    : GraphicDeviceBase(commandCapacity), m_device(device), m_stateBlockOwner(stateBlockOwner) {
    m_shaderTable = GetPrimaryShaderLibrary();
    std::memset(m_vsFloat, 0, sizeof m_vsFloat);
    std::memset(m_psFloat, 0, sizeof m_psFloat);
    std::memset(m_vsInt, 0, sizeof m_vsInt);
    std::memset(m_psInt, 0, sizeof m_psInt);
    std::memset(m_vsBool, 0, sizeof m_vsBool);
    std::memset(m_psBool, 0, sizeof m_psBool);
    std::memset(m_samplerStates, 0, sizeof m_samplerStates);
    std::memset(m_vertexSamplerStates, 0, sizeof m_vertexSamplerStates);
    std::memset(m_renderStates, 0, sizeof m_renderStates);
    std::memset(m_snapshotSamplerStates, 0, sizeof m_snapshotSamplerStates);
    std::memset(m_snapshotVertexSamplerStates, 0, sizeof m_snapshotVertexSamplerStates);
    std::memset(m_snapshotRenderStates, 0, sizeof m_snapshotRenderStates);
    ApplyDefaultStates(true);
    CreateDynamicBuffers();
}

GraphicDevice::~GraphicDevice() {
    ReleaseDynamicBuffers();
    // The owner released its device objects before; whatever still holds a reference is
    // abandoned with the device.
    if (m_device && !m_stateBlockOwner)
        while (m_device->Release() != 0) {
        }
    m_device = nullptr;
}

void GraphicDevice::BeginRecording() {
    m_recording = true;
    m_commandBuffer.BeginSpan();
}

void GraphicDevice::EndRecording(CommandSpan& out) {
    out = m_commandBuffer.EndSpan();
    m_recording = false;
}

// ---- cached setters ----

void GraphicDevice::SetRenderState(uint32_t state, uint32_t value) {
    if (state >= 256) {
        KESTLE_ASSERT(state < 256, "render state out of range");
        return;
    }
    if (m_renderStates[state] == value)
        return;
    if (m_recording)
        m_commandBuffer.RecordSetRenderState(state, value);
    else if (m_device)
        m_device->SetRenderState(state, value);
    m_renderStates[state] = value;
}

void GraphicDevice::SetStreamSource(uint32_t stream, Dx9::VertexBuffer* buffer, uint32_t offset, uint32_t stride) {
    if (stream >= 2) {
        KESTLE_ASSERT(stream < 2, "stream out of range");
        return;
    }
    if (m_streamBuffers[stream] == buffer && m_streamOffsets[stream] == offset && m_streamStrides[stream] == stride)
        return;
    if (m_recording)
        m_commandBuffer.RecordSetStreamSource(stream, buffer, offset, stride);
    else if (m_device)
        m_device->SetStreamSource(stream, buffer, offset, stride);
    m_streamBuffers[stream] = buffer;
    m_streamOffsets[stream] = offset;
    m_streamStrides[stream] = stride;
}

void GraphicDevice::SetIndices(Dx9::IndexBuffer* buffer) {
    if (m_indices == buffer)
        return;
    if (m_recording)
        m_commandBuffer.RecordSetIndices(buffer);
    else if (m_device)
        m_device->SetIndices(buffer);
    m_indices = buffer;
}

void GraphicDevice::SetRenderTarget(uint32_t index, Dx9::Surface* surface) {
    if (index >= 4) {
        KESTLE_ASSERT(index < 4, "render target out of range");
        return;
    }
    if (m_renderTargets[index] == surface)
        return;
    if (m_recording)
        m_commandBuffer.RecordSetRenderTarget(index, surface);
    else if (m_device)
        m_device->SetRenderTarget(index, surface);
    m_renderTargets[index] = surface;
    // The device resets both when a target changes: the next set must be issued.
    m_viewport = Dx9::Viewport{};
    m_scissor = Dx9::Rect{};
}

void GraphicDevice::UnbindRenderTarget(uint32_t index) {
    if (index >= 4) {
        KESTLE_ASSERT(index < 4, "render target out of range");
        return;
    }
    if (!m_renderTargets[index])
        return;
    SetRenderTarget(index, nullptr);
}

void GraphicDevice::SetDepthStencilSurface(Dx9::Surface* surface) {
    if (m_depthStencil == surface)
        return;
    if (m_recording)
        m_commandBuffer.RecordSetDepthStencilSurface(surface);
    else if (m_device)
        m_device->SetDepthStencilSurface(surface);
    m_depthStencil = surface;
}

void GraphicDevice::SetViewport(const Dx9::Viewport& viewport) {
    if (std::memcmp(&m_viewport, &viewport, sizeof viewport) == 0)
        return;
    if (m_recording)
        m_commandBuffer.RecordSetViewport(viewport);
    else if (m_device)
        m_device->SetViewport(&viewport);
    m_viewport = viewport;
}

void GraphicDevice::SetScissorRect(const Dx9::Rect& rect) {
    if (std::memcmp(&m_scissor, &rect, sizeof rect) == 0)
        return;
    if (m_recording)
        m_commandBuffer.RecordSetScissorRect(&rect);
    else if (m_device)
        m_device->SetScissorRect(&rect);
    m_scissor = rect;
}

void GraphicDevice::SetVertexShader(Dx9::VertexShader* shader) {
    if (m_vertexShader == shader)
        return;
    if (m_recording)
        m_commandBuffer.RecordSetVertexShader(shader);
    else if (m_device)
        m_device->SetVertexShader(shader);
    m_vertexShader = shader;
}

void GraphicDevice::SetPixelShader(Dx9::PixelShader* shader) {
    if (m_pixelShader == shader)
        return;
    if (m_recording)
        m_commandBuffer.RecordSetPixelShader(shader);
    else if (m_device)
        m_device->SetPixelShader(shader);
    m_pixelShader = shader;
}

void GraphicDevice::SetVertexDeclaration(Dx9::VertexDeclaration* declaration) {
    if (m_vertexDeclaration == declaration)
        return;
    if (m_recording)
        m_commandBuffer.RecordSetVertexDeclaration(declaration);
    else if (m_device)
        m_device->SetVertexDeclaration(declaration);
    m_vertexDeclaration = declaration;
    // A new declaration may read other strides: the next stream sets must be issued.
    m_streamStrides[0] = m_streamStrides[1] = ~0u;
}

void GraphicDevice::DrawIndexedPrimitive(uint32_t type, int32_t baseVertex, uint32_t minIndex, uint32_t vertexCount,
                                         uint32_t startIndex, uint32_t primitiveCount) {
    if (m_recording)
        m_commandBuffer.RecordDrawIndexedPrimitive(type, baseVertex, minIndex, vertexCount, startIndex,
                                                   primitiveCount);
    else if (m_device)
        m_device->DrawIndexedPrimitive(type, baseVertex, minIndex, vertexCount, startIndex, primitiveCount);
}

void GraphicDevice::Clear(uint32_t count, const Dx9::Rect* rect, uint32_t flags, uint32_t color, float z,
                          uint32_t stencil) {
    if (m_recording)
        m_commandBuffer.RecordClear(count, rect, flags, color, z, stencil);
    else if (m_device)
        m_device->Clear(count, rect, flags, color, z, stencil);
}

void GraphicDevice::ColorFill(Dx9::Surface* surface, const Dx9::Rect* rect, uint32_t color) {
    if (m_recording)
        m_commandBuffer.RecordColorFill(surface, rect, color);
    else if (m_device)
        m_device->ColorFill(surface, rect, color);
}

// ---- shadow queries ----

Dx9::Surface* GraphicDevice::FetchRenderTarget(uint32_t index) {
    if (index >= 4) {
        KESTLE_ASSERT(index < 4, "render target out of range");
        return nullptr;
    }
    if (!m_device)
        return nullptr;
    Dx9::Surface* surface = nullptr;
    m_device->GetRenderTarget(index, &surface);
    m_renderTargets[index] = surface;
    return surface;
}

Dx9::Surface* GraphicDevice::FetchDepthStencilSurface() {
    if (!m_device)
        return nullptr;
    Dx9::Surface* surface = nullptr;
    m_device->GetDepthStencilSurface(&surface);
    m_depthStencil = surface;
    return surface;
}

Dx9::Result GraphicDevice::GetRenderTargetData(Dx9::Surface* renderTarget, Dx9::Surface* destSurface) {
    return m_device ? m_device->GetRenderTargetData(renderTarget, destSurface) : Dx9::kErrInvalidCall;
}

// ---- creation ----

Dx9::Surface* GraphicDevice::CreateRenderTarget(uint32_t width, uint32_t height, Dx9::Format format,
                                                uint32_t multiSample, uint32_t quality, bool lockable) {
    Dx9::Surface* s = nullptr;
    if (m_device)
        m_device->CreateRenderTarget(width, height, format, multiSample, quality, lockable ? 1 : 0, &s, nullptr);
    return s;
}

Dx9::Surface* GraphicDevice::CreateDepthStencilSurface(uint32_t width, uint32_t height, Dx9::Format format,
                                                       uint32_t multiSample, uint32_t quality, bool discard) {
    Dx9::Surface* s = nullptr;
    if (m_device)
        m_device->CreateDepthStencilSurface(width, height, format, multiSample, quality, discard ? 1 : 0, &s,
                                            nullptr);
    return s;
}

Dx9::Surface* GraphicDevice::CreateOffscreenPlainSurface(uint32_t width, uint32_t height, Dx9::Format format,
                                                         Dx9::Pool pool) {
    Dx9::Surface* s = nullptr;
    if (m_device)
        m_device->CreateOffscreenPlainSurface(width, height, format, pool, &s, nullptr);
    return s;
}

Dx9::Query* GraphicDevice::CreateQuery(Dx9::QueryType type) {
    Dx9::Query* q = nullptr;
    if (m_device)
        m_device->CreateQuery(type, &q);
    return q;
}

Dx9::VertexDeclaration* GraphicDevice::CreateVertexDeclaration(const Dx9::VertexElement* elements) {
    Dx9::VertexDeclaration* d = nullptr;
    if (m_device)
        m_device->CreateVertexDeclaration(elements, &d);
    return d;
}

Dx9::SwapChain* GraphicDevice::CreateAdditionalSwapChain(Dx9::PresentParameters* parameters) {
    Dx9::SwapChain* s = nullptr;
    if (m_device)
        m_device->CreateAdditionalSwapChain(parameters, &s);
    return s;
}

Dx9::Result GraphicDevice::Present(const Dx9::Rect* source, const Dx9::Rect* dest, Dx9::WindowHandle window,
                                   const void* region) {
    return m_device ? m_device->Present(source, dest, window, region) : Dx9::kErrInvalidCall;
}

namespace {
// A new holder with its first reference, the object created straight into it; a failed
// creation leaves a holder of null, as callers expect.
template <typename H, typename Create>
H* GraphicNewHolder(Create create) {
    H* holder = new H();
    if (!holder)
        return nullptr;
    holder->AddRef();
    decltype(holder->Get()) object = nullptr;
    create(&object);
    holder->Adopt(object);
    return holder;
}
} // namespace

VertexBufferHolder* GraphicDevice::CreateVertexBuffer(uint32_t length, uint32_t usage, Dx9::Pool pool) {
    return GraphicNewHolder<VertexBufferHolder>([&](Dx9::VertexBuffer** out) {
        if (m_device)
            m_device->CreateVertexBuffer(length, usage, 0, pool, out, nullptr);
    });
}

IndexBufferHolder* GraphicDevice::CreateIndexBuffer(uint32_t length, uint32_t usage, Dx9::Format format,
                                                    Dx9::Pool pool) {
    return GraphicNewHolder<IndexBufferHolder>([&](Dx9::IndexBuffer** out) {
        if (m_device)
            m_device->CreateIndexBuffer(length, usage, format, pool, out, nullptr);
    });
}

TextureHolder* GraphicDevice::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                                            Dx9::Format format, Dx9::Pool pool) {
    return GraphicNewHolder<TextureHolder>([&](Dx9::Texture** out) {
        if (!m_device)
            return;
        Dx9::CheckTextureRequirements(m_device, &width, &height, &levels, usage, &format, pool);
        m_device->CreateTexture(width, height, levels, usage, format, pool, out, nullptr);
    });
}

CubeTextureHolder* GraphicDevice::CreateCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage,
                                                    Dx9::Format format, Dx9::Pool pool) {
    return GraphicNewHolder<CubeTextureHolder>([&](Dx9::CubeTexture** out) {
        if (m_device)
            m_device->CreateCubeTexture(edge, levels, usage, format, pool, out, nullptr);
    });
}

VolumeTextureHolder* GraphicDevice::CreateVolumeTexture(uint32_t width, uint32_t height, uint32_t depth,
                                                        uint32_t levels, uint32_t usage, Dx9::Format format,
                                                        Dx9::Pool pool) {
    return GraphicNewHolder<VolumeTextureHolder>([&](Dx9::VolumeTexture** out) {
        if (m_device)
            m_device->CreateVolumeTexture(width, height, depth, levels, usage, format, pool, out, nullptr);
    });
}

PixelShaderHolder* GraphicDevice::CreatePixelShader(const void* function, uint32_t size) {
    return GraphicNewHolder<PixelShaderHolder>([&](Dx9::PixelShader** out) {
        if (m_device)
            m_device->CreatePixelShader(function, size, out);
    });
}

VertexShaderHolder* GraphicDevice::CreateVertexShader(const void* function, uint32_t size) {
    return GraphicNewHolder<VertexShaderHolder>([&](Dx9::VertexShader** out) {
        if (m_device)
            m_device->CreateVertexShader(function, size, out);
    });
}

// ---- life cycle ----

void GraphicDevice::CreateDynamicBuffers() {
    constexpr uint32_t usage = Dx9::kUsageDynamic | Dx9::kUsageWriteOnly;
    m_dynamicVertices = CreateVertexBuffer(kDynamicVertexBytes, usage, Dx9::kPoolDefault);
    m_dynamicIndices = CreateIndexBuffer(kDynamicIndexBytes, usage, Dx9::kFmtIndex16, Dx9::kPoolDefault);
    m_dynamicVertexOffset = 0;
    m_dynamicIndexOffset = 0;
}

void GraphicDevice::ReleaseDynamicBuffers() {
    if (m_dynamicVertices)
        m_dynamicVertices->Release();
    m_dynamicVertices = nullptr;
    if (m_dynamicIndices)
        m_dynamicIndices->Release();
    m_dynamicIndices = nullptr;
    // Only the owner releases the device's block: a worker's release must not leave the
    // other wrappers applying a freed or missing block.
    if (!m_stateBlockOwner && m_defaultStateBlock) {
        m_defaultStateBlock->Release();
        m_defaultStateBlock = nullptr;
    }
}

Dx9::Result GraphicDevice::Reset(Dx9::PresentParameters* parameters) {
    ReleaseDynamicBuffers();
    if (!m_device)
        return Dx9::kErrInvalidCall;
    const Dx9::Result hr = m_device->Reset(parameters);
    if (hr >= 0) {
        ApplyDefaultStates(true);
        CreateDynamicBuffers();
    }
    return hr;
}

Dx9::StateBlock* GraphicDevice::GetDefaultStateBlock() const {
    return m_stateBlockOwner ? m_stateBlockOwner->m_defaultStateBlock : m_defaultStateBlock;
}

} // namespace Graphic
