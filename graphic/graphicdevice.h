#pragma once
// The single path to a device. GraphicDevice shadows every piece of device state the
// engine sets and drops a set equal to its shadow. Immediate mode calls the device at
// once; recording mode appends to the wrapper's CommandBuffer for a later replay. The
// shadow is updated in both modes, so it always says what the state will be once
// everything recorded so far has been replayed. Creation never goes through the buffer.
//
// One thread at a time issues commands through a wrapper. A display device owns one
// wrapper (always immediate) and, with it, the device's default state block; the render
// workers' wrappers on the same device borrow that block and never release it.

#include "graphic/commandbuffer.h"
#include "graphic/resourceholder.h"
#include "kestle/memory/memallochelper.h"
#include "platform/d3d9/d3d9.h"

#include <cstdint>

namespace Graphic {

struct DeviceCaps;
struct DisplayOptions;
struct SamplerStateSet;
class ShaderConstantMap;
class EngineShaderObject;
class ShaderLibrary;

// The base part: the wrapper's command buffer and recording flag.
class GraphicDeviceBase {
public:
    explicit GraphicDeviceBase(uint32_t commandCapacity = CommandBuffer::kDefaultCapacity)
        : m_commandBuffer(commandCapacity) {}
    bool IsRecording() const { return m_recording; }
    CommandBuffer& GetCommandBuffer() { return m_commandBuffer; }

protected:
    bool m_recording = false;
    CommandBuffer m_commandBuffer;
};

class alignas(16) GraphicDevice : public GraphicDeviceBase {
public:
    KESTLE_MEMORY_OPERATORS

    static constexpr uint32_t kDynamicVertexBytes = 655360;
    static constexpr uint32_t kDynamicIndexBytes = 81920;
    static constexpr uint32_t kTextureSlots = 20;  // samplers 0-15, vertex samplers 257-260 at 16-19
    static constexpr uint32_t kRegistryFloat4 = 4;

    // device: the wrapper holds it and, unless it borrows, takes its references down to
    // zero when destroyed. stateBlockOwner: the display device's wrapper whose default
    // state block this one borrows (null: this wrapper owns its device's block).
    explicit GraphicDevice(Platform::D3d9::Device* device, GraphicDevice* stateBlockOwner = nullptr,
                           uint32_t commandCapacity = CommandBuffer::kDefaultCapacity);
    ~GraphicDevice();
    GraphicDevice(const GraphicDevice&) = delete;
    GraphicDevice& operator=(const GraphicDevice&) = delete;

    Platform::D3d9::Device* GetDevice() const { return m_device; }
    // The renderer nulls a worker's device before deleting it, so the shared device is left alone.
    void SetDevice(Platform::D3d9::Device* device) { m_device = device; }

    // Recording.
    void BeginRecording();
    void EndRecording(CommandSpan& out);
    // Plays a recorded span on this wrapper's device (behind the shadows).
    void Replay(CommandSpan& span) { CommandBuffer::Replay(m_device, span); }

    // Cached setters.
    void SetRenderState(uint32_t state, uint32_t value);
    void SetStreamSource(uint32_t stream, Platform::D3d9::VertexBuffer* buffer, uint32_t offset, uint32_t stride);
    void SetIndices(Platform::D3d9::IndexBuffer* buffer);
    void SetRenderTarget(uint32_t index, Platform::D3d9::Surface* surface);
    // Sets the target to null when it is not; the viewport and scissor shadows are then unknown.
    void UnbindRenderTarget(uint32_t index);
    void SetDepthStencilSurface(Platform::D3d9::Surface* surface);
    void SetViewport(const Platform::D3d9::Viewport& viewport);
    void SetScissorRect(const Platform::D3d9::Rect& rect);
    void SetVertexShader(Platform::D3d9::VertexShader* shader);
    void SetPixelShader(Platform::D3d9::PixelShader* shader);
    void SetVertexDeclaration(Platform::D3d9::VertexDeclaration* declaration);
    void DrawIndexedPrimitive(uint32_t type, int32_t baseVertex, uint32_t minIndex, uint32_t vertexCount,
                              uint32_t startIndex, uint32_t primitiveCount);
    void Clear(uint32_t count, const Platform::D3d9::Rect* rect, uint32_t flags, uint32_t color, float z,
               uint32_t stencil);
    void ColorFill(Platform::D3d9::Surface* surface, const Platform::D3d9::Rect* rect, uint32_t color);

    // Sampler states and textures.
    void SetSamplerState(uint32_t sampler, uint32_t state, uint32_t value);
    void SetVertexSamplerState(uint32_t vertexSampler, uint32_t state, uint32_t value);
    void SetTexture(uint32_t sampler, Platform::D3d9::BaseTexture* texture);
    void SetSamplerAddressModes(uint32_t sampler, uint32_t u, uint32_t v, uint32_t w);
    void SetSamplerFilters(uint32_t sampler, uint32_t mag, uint32_t min, uint32_t mip);
    void UnbindTextures();
    void RestoreSamplerDefaults();

    // Filter configuration.
    void SetCaps(const DeviceCaps* caps);
    void ConfigureFiltering(bool anisotropic, uint32_t level);
    void SetMipLodBias(uint32_t biasBits);
    void ApplyFilterSettings(const DisplayOptions& options);

    // Shadow-queries (immediate only).
    Platform::D3d9::Surface* FetchRenderTarget(uint32_t index);
    Platform::D3d9::Surface* FetchDepthStencilSurface();
    Platform::D3d9::Result GetRenderTargetData(Platform::D3d9::Surface* renderTarget,
                                               Platform::D3d9::Surface* destSurface);

    // Creation and other pass-throughs (immediate; a failed creation yields null).
    Platform::D3d9::Surface* CreateRenderTarget(uint32_t width, uint32_t height, Platform::D3d9::Format format,
                                                uint32_t multiSample, uint32_t quality, bool lockable);
    Platform::D3d9::Surface* CreateDepthStencilSurface(uint32_t width, uint32_t height,
                                                       Platform::D3d9::Format format, uint32_t multiSample,
                                                       uint32_t quality, bool discard);
    Platform::D3d9::Surface* CreateOffscreenPlainSurface(uint32_t width, uint32_t height,
                                                         Platform::D3d9::Format format, Platform::D3d9::Pool pool);
    Platform::D3d9::Query* CreateQuery(Platform::D3d9::QueryType type);
    Platform::D3d9::VertexDeclaration* CreateVertexDeclaration(const Platform::D3d9::VertexElement* elements);
    Platform::D3d9::SwapChain* CreateAdditionalSwapChain(Platform::D3d9::PresentParameters* parameters);
    Platform::D3d9::Result Present(const Platform::D3d9::Rect* source, const Platform::D3d9::Rect* dest,
                                   Platform::D3d9::WindowHandle window, const void* region);
    VertexBufferHolder* CreateVertexBuffer(uint32_t length, uint32_t usage, Platform::D3d9::Pool pool);
    IndexBufferHolder* CreateIndexBuffer(uint32_t length, uint32_t usage, Platform::D3d9::Format format,
                                         Platform::D3d9::Pool pool);
    TextureHolder* CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                                 Platform::D3d9::Format format, Platform::D3d9::Pool pool);
    CubeTextureHolder* CreateCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage,
                                         Platform::D3d9::Format format, Platform::D3d9::Pool pool);
    VolumeTextureHolder* CreateVolumeTexture(uint32_t width, uint32_t height, uint32_t depth, uint32_t levels,
                                             uint32_t usage, Platform::D3d9::Format format,
                                             Platform::D3d9::Pool pool);
    PixelShaderHolder* CreatePixelShader(const void* function, uint32_t size);
    VertexShaderHolder* CreateVertexShader(const void* function, uint32_t size);

    // Life cycle.
    Platform::D3d9::Result Reset(Platform::D3d9::PresentParameters* parameters);
    void CreateDynamicBuffers();
    // Releases the dynamic buffers, and the default state block when this wrapper owns it.
    void ReleaseDynamicBuffers();

    // Default states.
    void ApplyDefaultStates(bool force);
    void ApplyDefaultStatesSoft() { ApplyDefaultStates(false); }
    void RestoreDefaultStates();
    // The device's default state block (this wrapper's, or the one it borrows); may be null.
    Platform::D3d9::StateBlock* GetDefaultStateBlock() const;

    // Shader constants: range-checked, shadow-compared uploads of changed runs.
    void SetVertexShaderConstantsF(uint32_t start, const float* data, uint32_t count);
    void SetPixelShaderConstantsF(uint32_t start, const float* data, uint32_t count);
    void SetVertexShaderConstantsI(uint32_t start, const int32_t* data, uint32_t count);
    void SetPixelShaderConstantsI(uint32_t start, const int32_t* data, uint32_t count);
    void SetVertexShaderConstantsB(uint32_t start, const int32_t* data, uint32_t count);
    void SetPixelShaderConstantsB(uint32_t start, const int32_t* data, uint32_t count);
    // Direct uploads (no shadow comparison).
    void UploadVertexShaderConstantF(uint32_t start, const float* data, uint32_t count);
    void UploadVertexShaderConstantI(uint32_t start, const int32_t* data, uint32_t count);
    void UploadVertexShaderConstantB(uint32_t start, const int32_t* data, uint32_t count);
    void UploadPixelShaderConstantF(uint32_t start, const float* data, uint32_t count);
    void UploadPixelShaderConstantI(uint32_t start, const int32_t* data, uint32_t count);
    void UploadPixelShaderConstantB(uint32_t start, const int32_t* data, uint32_t count);

    // Constants by register or by id through the current shaders' maps.
    void SetVertexConstant(uint32_t reg, const float* value) { SetVertexShaderConstantsF(reg, value, 1); }
    void SetVertexConstants(uint32_t reg, uint32_t count, const float* values) {
        SetVertexShaderConstantsF(reg, values, count);
    }
    void SetVertexMatrices(uint32_t reg, uint32_t count, const float* matrices) {
        SetVertexShaderConstantsF(reg, matrices, count * 4);
    }
    void SetPixelConstantById(uint32_t constantId, const float* value);
    void SetPixelScalarById(uint32_t constantId, float v);

    // Shader selection.
    void SetPixelShaderObject(const EngineShaderObject* shader);
    void SetVertexShaderObject(const EngineShaderObject* shader);
    void SetPixelShaderByIndex(uint32_t index);
    void SetVertexShaderByIndex(uint32_t index);
    const ShaderConstantMap* GetCurrentPixelShader() const { return m_currentPixelShader; }
    const ShaderConstantMap* GetCurrentVertexShader() const { return m_currentVertexShader; }
    ShaderLibrary* GetShaderTable() const { return m_shaderTable; }

    // Depth-bias pair saved by the pass set-up.
    void SetDepthBiasValues(float slopeScale, float bias) {
        m_savedSlopeScaleDepthBias = slopeScale;
        m_savedDepthBias = bias;
    }

    // Read access to the shadows (tests, draw code).
    uint32_t GetRenderStateShadow(uint32_t state) const { return m_renderStates[state]; }
    uint32_t GetSamplerStateShadow(uint32_t sampler, uint32_t state) const { return m_samplerStates[sampler][state]; }
    uint32_t GetVertexSamplerStateShadow(uint32_t sampler, uint32_t state) const {
        return m_vertexSamplerStates[sampler][state];
    }
    Platform::D3d9::BaseTexture* GetTextureShadow(uint32_t slot) const { return m_textures[slot]; }
    uint32_t GetSamplersTouched() const { return m_samplersTouched; }
    const Platform::D3d9::Viewport& GetViewportShadow() const { return m_viewport; }
    const float* GetVertexFloatShadow() const { return m_vsFloat[0]; }
    const float* GetPixelFloatShadow() const { return m_psFloat[0]; }
    uint32_t GetDefaultMagFilter() const { return m_defaultMagFilter; }
    uint32_t GetDefaultMinFilter() const { return m_defaultMinFilter; }
    uint32_t GetMaxAnisotropy() const { return m_maxAnisotropy; }
    uint32_t GetMipLodBias() const { return m_mipLodBias; }
    VertexBufferHolder* GetDynamicVertices() const { return m_dynamicVertices; }
    IndexBufferHolder* GetDynamicIndices() const { return m_dynamicIndices; }

private:
    void ClearObjectShadows();
    void UploadAllConstants();
    void ApplyDefaultSamplerState(uint32_t sampler, uint32_t state, uint32_t value, bool force);
    void ApplyDefaultVertexSamplerState(uint32_t sampler, uint32_t state, uint32_t value, bool force);

    Platform::D3d9::Device* m_device;
    GraphicDevice* m_stateBlockOwner;
    Platform::D3d9::StateBlock* m_defaultStateBlock = nullptr;  // owned when m_stateBlockOwner is null

    alignas(16) float m_vsFloat[256][4];
    alignas(16) float m_psFloat[224][4];
    int32_t m_vsInt[16][4];
    int32_t m_psInt[16][4];
    int32_t m_vsBool[16];
    int32_t m_psBool[16];
    uint32_t m_samplersTouched = 0;
    uint32_t m_samplerStates[16][16];
    uint32_t m_vertexSamplerStates[4][16];
    uint32_t m_renderStates[256];
    Platform::D3d9::VertexShader* m_vertexShader = nullptr;
    Platform::D3d9::PixelShader* m_pixelShader = nullptr;
    Platform::D3d9::Surface* m_renderTargets[4] = {};
    Platform::D3d9::Surface* m_depthStencil = nullptr;
    Platform::D3d9::Viewport m_viewport{};
    Platform::D3d9::Rect m_scissor{};
    Platform::D3d9::BaseTexture* m_textures[kTextureSlots] = {};
    uint32_t m_streamOffsets[2] = {};
    uint32_t m_streamStrides[2] = {};
    Platform::D3d9::VertexBuffer* m_streamBuffers[2] = {};
    Platform::D3d9::IndexBuffer* m_indices = nullptr;
    Platform::D3d9::VertexDeclaration* m_vertexDeclaration = nullptr;
    const ShaderConstantMap* m_currentPixelShader = nullptr;
    const ShaderConstantMap* m_currentVertexShader = nullptr;
    ShaderLibrary* m_shaderTable = nullptr;
    uint32_t m_mipLodBias = 0;
    uint32_t m_defaultMagFilter = Platform::D3d9::kTexfLinear;
    uint32_t m_defaultMinFilter = Platform::D3d9::kTexfLinear;
    uint32_t m_anisotropicMinFilter = Platform::D3d9::kTexfLinear;
    uint32_t m_anisotropicMagFilter = Platform::D3d9::kTexfLinear;
    uint32_t m_maxAnisotropy = 1;
    const DeviceCaps* m_caps = nullptr;
    float m_savedSlopeScaleDepthBias = 0.0f;
    float m_savedDepthBias = 0.0f;
    uint32_t m_pendingImmediateDraw[6] = {};
    VertexBufferHolder* m_dynamicVertices = nullptr;
    IndexBufferHolder* m_dynamicIndices = nullptr;
    uint32_t m_dynamicVertexOffset = 0;
    uint32_t m_dynamicIndexOffset = 0;
    uint32_t m_snapshotSamplerStates[16][16];
    uint32_t m_snapshotVertexSamplerStates[4][16];
    uint32_t m_snapshotRenderStates[256];
};

} // namespace Graphic
