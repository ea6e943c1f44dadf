#pragma once
// The headless back end: every resource is zero-filled memory, every device call is
// appended to an ordered call log, and the device state is kept as a plain record that
// tests compare. Clear, ColorFill, locks and read-back work on that memory (rectangle
// fills and copies; nothing is rasterised). A caps profile sets what the device
// supports; a fault script answers device creation, the cooperative-level test, Reset
// and Present with queued results. Pool rules: managed resources keep their memory and
// survive Reset; Reset answers kErrInvalidCall while any default-pool resource, state
// block or additional swap chain is alive; system-memory resources are never bound.

#include "platform/d3d9/d3d9.h"

#include <array>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace Platform::D3d9 {

struct HeadlessProfile {
    uint32_t adapterCount = 1;
    uint32_t vendorId = 0x1AB0;
    uint32_t deviceId = 0x0001;
    bool anisotropicMin = true;
    bool anisotropicMag = true;
    uint32_t maxAnisotropy = 16;
    uint32_t maxTextureSize = 4096;
    uint32_t pixelShaderVersion = 0xFFFF0300u;
    uint32_t vertexShaderVersion = 0xFFFE0300u;
    // G16R16 usable as a render target.
    bool g16r16RenderTarget = true;
    // Formats CheckDeviceFormat refuses (any usage), and refused conversions {source, target}.
    std::vector<Format> unsupportedFormats;
    std::vector<std::array<Format, 2>> refusedConversions;
};

enum class ScriptedCall : uint32_t { kCreateDevice, kTestCooperativeLevel, kReset, kPresent, kCount };

enum class CallLogMode : uint32_t { kFull, kCountOnly };

// What a device's state is, with objects named by their creation number on that
// device (0 null), so that two devices that created the same objects in the same order
// compare equal.
struct HeadlessState {
    static constexpr uint32_t kSamplerSlots = 20;  // pixel 0-15, vertex 257-260 at 16-19
    uint32_t renderStates[Rs::kCount];
    uint32_t samplerStates[kSamplerSlots][Samp::kStateCount];
    uint32_t stageStates[Tss::kStageCount][Tss::kStateCount];
    uint32_t textures[kSamplerSlots];
    uint32_t streamBuffers[2], streamOffsets[2], streamStrides[2];
    uint32_t indices;
    uint32_t renderTargets[4];
    uint32_t depthStencil;
    Viewport viewport;
    Rect scissor;
    uint32_t vertexShader, pixelShader, vertexDeclaration;
    float vsFloat[kVertexFloatRegisters][4];
    int32_t vsInt[kIntRegisters][4];
    int32_t vsBool[kBoolRegisters];
    float psFloat[kPixelFloatRegisters][4];
    int32_t psInt[kIntRegisters][4];
    int32_t psBool[kBoolRegisters];
    bool operator==(const HeadlessState&) const = default;
};

class HeadlessCore;
class HeadlessFactory;

class HeadlessDevice final : public Device {
public:
    uint32_t AddRef() override;
    uint32_t Release() override;

    // The call log: one line per call, "Name(arg, arg, ...)", objects as "#n" or "null".
    const std::vector<std::string>& GetCallLog() const;
    void ClearCallLog();
    void SetCallLogMode(CallLogMode mode);
    uint64_t GetCallCount() const;
    const HeadlessState& GetState() const;
    // Default-pool resources, state blocks and swap chains alive.
    uint32_t GetLiveDefaultCount() const;
    // The refusal of the last shader container that could not be read ("" when none).
    const std::string& GetLastShaderError() const;
    // The creation number of an object of this device (0 for null).
    static uint32_t SerialOf(const Unknown* object);

    Result GetFactory(Factory** factory) override;
    Result TestCooperativeLevel() override;
    Result Reset(PresentParameters* parameters) override;
    Result Present(const Rect* source, const Rect* dest, WindowHandle window, const void* region) override;
    Result GetDeviceCaps(Caps* caps) override;
    Result BeginScene() override;
    Result EndScene() override;
    Result Clear(uint32_t count, const Rect* rects, uint32_t flags, uint32_t color, float z,
                 uint32_t stencil) override;
    Result SetRenderState(uint32_t state, uint32_t value) override;
    Result GetRenderState(uint32_t state, uint32_t* value) override;
    Result SetSamplerState(uint32_t sampler, uint32_t type, uint32_t value) override;
    Result GetSamplerState(uint32_t sampler, uint32_t type, uint32_t* value) override;
    Result SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) override;
    Result GetTextureStageState(uint32_t stage, uint32_t type, uint32_t* value) override;
    Result SetTexture(uint32_t sampler, BaseTexture* texture) override;
    Result GetTexture(uint32_t sampler, BaseTexture** texture) override;
    Result SetStreamSource(uint32_t stream, VertexBuffer* buffer, uint32_t offset, uint32_t stride) override;
    Result GetStreamSource(uint32_t stream, VertexBuffer** buffer, uint32_t* offset, uint32_t* stride) override;
    Result SetIndices(IndexBuffer* buffer) override;
    Result GetIndices(IndexBuffer** buffer) override;
    Result SetRenderTarget(uint32_t index, Surface* surface) override;
    Result GetRenderTarget(uint32_t index, Surface** surface) override;
    Result SetDepthStencilSurface(Surface* surface) override;
    Result GetDepthStencilSurface(Surface** surface) override;
    Result SetViewport(const Viewport* viewport) override;
    Result GetViewport(Viewport* viewport) override;
    Result SetScissorRect(const Rect* rect) override;
    Result GetScissorRect(Rect* rect) override;
    Result SetVertexShader(VertexShader* shader) override;
    Result GetVertexShader(VertexShader** shader) override;
    Result SetPixelShader(PixelShader* shader) override;
    Result GetPixelShader(PixelShader** shader) override;
    Result SetVertexDeclaration(VertexDeclaration* declaration) override;
    Result GetVertexDeclaration(VertexDeclaration** declaration) override;
    Result SetVertexShaderConstantF(uint32_t start, const float* data, uint32_t count) override;
    Result GetVertexShaderConstantF(uint32_t start, float* data, uint32_t count) override;
    Result SetVertexShaderConstantI(uint32_t start, const int32_t* data, uint32_t count) override;
    Result GetVertexShaderConstantI(uint32_t start, int32_t* data, uint32_t count) override;
    Result SetVertexShaderConstantB(uint32_t start, const int32_t* data, uint32_t count) override;
    Result GetVertexShaderConstantB(uint32_t start, int32_t* data, uint32_t count) override;
    Result SetPixelShaderConstantF(uint32_t start, const float* data, uint32_t count) override;
    Result GetPixelShaderConstantF(uint32_t start, float* data, uint32_t count) override;
    Result SetPixelShaderConstantI(uint32_t start, const int32_t* data, uint32_t count) override;
    Result GetPixelShaderConstantI(uint32_t start, int32_t* data, uint32_t count) override;
    Result SetPixelShaderConstantB(uint32_t start, const int32_t* data, uint32_t count) override;
    Result GetPixelShaderConstantB(uint32_t start, int32_t* data, uint32_t count) override;
    Result DrawPrimitive(uint32_t type, uint32_t startVertex, uint32_t primitiveCount) override;
    Result DrawIndexedPrimitive(uint32_t type, int32_t baseVertex, uint32_t minIndex, uint32_t vertexCount,
                                uint32_t startIndex, uint32_t primitiveCount) override;
    Result BeginStateBlock() override;
    Result EndStateBlock(StateBlock** block) override;
    Result CreateRenderTarget(uint32_t width, uint32_t height, Format format, uint32_t multiSample,
                              uint32_t quality, int32_t lockable, Surface** surface, void* shared) override;
    Result CreateDepthStencilSurface(uint32_t width, uint32_t height, Format format, uint32_t multiSample,
                                     uint32_t quality, int32_t discard, Surface** surface, void* shared) override;
    Result CreateOffscreenPlainSurface(uint32_t width, uint32_t height, Format format, Pool pool,
                                       Surface** surface, void* shared) override;
    Result CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, Format format,
                         Pool pool, Texture** texture, void* shared) override;
    Result CreateCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage, Format format, Pool pool,
                             CubeTexture** texture, void* shared) override;
    Result CreateVolumeTexture(uint32_t width, uint32_t height, uint32_t depth, uint32_t levels, uint32_t usage,
                               Format format, Pool pool, VolumeTexture** texture, void* shared) override;
    Result CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, Pool pool, VertexBuffer** buffer,
                              void* shared) override;
    Result CreateIndexBuffer(uint32_t length, uint32_t usage, Format format, Pool pool, IndexBuffer** buffer,
                             void* shared) override;
    Result CreateVertexDeclaration(const VertexElement* elements, VertexDeclaration** declaration) override;
    Result CreateVertexShader(const void* function, uint32_t size, VertexShader** shader) override;
    Result CreatePixelShader(const void* function, uint32_t size, PixelShader** shader) override;
    Result CreateQuery(QueryType type, Query** query) override;
    Result CreateAdditionalSwapChain(PresentParameters* parameters, SwapChain** swapChain) override;
    Result ColorFill(Surface* surface, const Rect* rect, uint32_t color) override;
    Result GetRenderTargetData(Surface* renderTarget, Surface* destSurface) override;

private:
    friend class HeadlessFactory;
    HeadlessDevice(HeadlessFactory* factory, const PresentParameters& parameters);
    ~HeadlessDevice() override;
    std::shared_ptr<HeadlessCore> m_core;
    HeadlessFactory* m_factory;
    std::atomic<uint32_t> m_refs{1};
    Unknown* m_implicit[2] = {};  // back buffer, automatic depth-stencil surface
    HeadlessState m_powerOn{};
};

class HeadlessFactory final : public Factory {
public:
    explicit HeadlessFactory(const HeadlessProfile& profile = HeadlessProfile());
    uint32_t AddRef() override;
    uint32_t Release() override;

    // Queues the answer of the next call of that kind (kOk when the queue is empty).
    void ScriptResult(ScriptedCall call, Result result);
    Result TakeScriptedResult(ScriptedCall call);
    const HeadlessProfile& GetProfile() const { return m_profile; }

    uint32_t GetAdapterCount() override;
    Result GetAdapterIdentifier(uint32_t adapter, uint32_t flags, AdapterIdentifier* identifier) override;
    Result GetDeviceCaps(uint32_t adapter, DeviceType type, Caps* caps) override;
    Result CheckDeviceFormat(uint32_t adapter, DeviceType type, Format adapterFormat, uint32_t usage,
                             ResourceType resourceType, Format checkFormat) override;
    Result CheckDeviceFormatConversion(uint32_t adapter, DeviceType type, Format source, Format target) override;
    Result CreateDevice(uint32_t adapter, DeviceType type, WindowHandle focusWindow, uint32_t flags,
                        PresentParameters* parameters, Device** device) override;

private:
    ~HeadlessFactory() override = default;
    std::atomic<uint32_t> m_refs{1};
    HeadlessProfile m_profile;
    std::vector<Result> m_script[uint32_t(ScriptedCall::kCount)];
    size_t m_scriptAt[uint32_t(ScriptedCall::kCount)] = {};
};

} // namespace Platform::D3d9
