#pragma once
// The graphics device interface the renderer calls: a factory that checks formats and
// creates devices, the device with all of its state, draw and creation calls, and the
// resources it hands out. Objects are reference counted: Release answers the new count
// and destroys the object at zero. Numbers (states, formats, pools, usages, lock flags,
// results) are the values the renderer stores and compares, kept as named constants.
// The headless back end (headlessdevice.h) keeps every resource in memory and logs
// every call; other back ends implement the same classes.

#include <cstdint>

namespace Platform::D3d9 {

using Result = int32_t;
constexpr Result kOk = 0;
constexpr Result kFalse = 1;
constexpr Result kErrInvalidCall = static_cast<Result>(0x8876086Cu);
constexpr Result kErrDeviceLost = static_cast<Result>(0x88760868u);
constexpr Result kErrDeviceNotReset = static_cast<Result>(0x88760869u);
constexpr Result kErrNotAvailable = static_cast<Result>(0x8876086Au);
constexpr Result kErrOutOfVideoMemory = static_cast<Result>(0x8876017Cu);
constexpr Result kErrOutOfMemory = static_cast<Result>(0x8007000Eu);
constexpr bool Failed(Result r) { return r < 0; }

constexpr uint32_t kSdkVersion = 32;

// Window handle the device presents into; opaque here.
using WindowHandle = void*;

// Formats.
enum Format : uint32_t {
    kFmtUnknown = 0,
    kFmtR8G8B8 = 20,
    kFmtA8R8G8B8 = 21,
    kFmtX8R8G8B8 = 22,
    kFmtR5G6B5 = 23,
    kFmtX1R5G5B5 = 24,
    kFmtA1R5G5B5 = 25,
    kFmtA4R4G4B4 = 26,
    kFmtA8 = 28,
    kFmtA2R10G10B10 = 35,
    kFmtA8B8G8R8 = 32,
    kFmtG16R16 = 34,
    kFmtA16B16G16R16 = 36,
    kFmtL8 = 50,
    kFmtA8L8 = 51,
    kFmtV8U8 = 60,
    kFmtD16Lockable = 70,
    kFmtD32 = 71,
    kFmtD24S8 = 75,
    kFmtD24X8 = 77,
    kFmtD16 = 80,
    kFmtIndex16 = 101,
    kFmtIndex32 = 102,
    kFmtR16F = 111,
    kFmtG16R16F = 112,
    kFmtA16B16G16R16F = 113,
    kFmtR32F = 114,
    kFmtG32R32F = 115,
    kFmtA32B32G32R32F = 116,
    kFmtDxt1 = 0x31545844u,  // "DXT1"
    kFmtDxt2 = 0x32545844u,
    kFmtDxt3 = 0x33545844u,
    kFmtDxt4 = 0x34545844u,
    kFmtDxt5 = 0x35545844u,
};
// Bytes per pixel of an uncompressed format, or bytes per 4x4 block of a compressed one.
uint32_t FormatBytes(Format format);
bool IsBlockCompressed(Format format);

enum Pool : uint32_t { kPoolDefault = 0, kPoolManaged = 1, kPoolSystemMem = 2, kPoolScratch = 3 };

constexpr uint32_t kUsageRenderTarget = 0x1;
constexpr uint32_t kUsageDepthStencil = 0x2;
constexpr uint32_t kUsageWriteOnly = 0x8;
constexpr uint32_t kUsageAutoGenMipmap = 0x400;
constexpr uint32_t kUsageDynamic = 0x200;

constexpr uint32_t kLockReadOnly = 0x10;
constexpr uint32_t kLockDiscard = 0x2000;
constexpr uint32_t kLockNoOverwrite = 0x1000;
constexpr uint32_t kLockNoSysLock = 0x800;

constexpr uint32_t kCreateFpuPreserve = 0x2;
constexpr uint32_t kCreateMultithreaded = 0x4;
constexpr uint32_t kCreateHardwareVertexProcessing = 0x40;
constexpr uint32_t kCreateSoftwareVertexProcessing = 0x20;

constexpr uint32_t kClearTarget = 0x1;
constexpr uint32_t kClearZBuffer = 0x2;
constexpr uint32_t kClearStencil = 0x4;

enum DeviceType : uint32_t { kDevTypeHal = 1, kDevTypeRef = 2 };
enum ResourceType : uint32_t { kRtypeSurface = 1, kRtypeVolume = 2, kRtypeTexture = 3, kRtypeVolumeTexture = 4,
                               kRtypeCubeTexture = 5, kRtypeVertexBuffer = 6, kRtypeIndexBuffer = 7 };
enum MultisampleType : uint32_t { kMultisampleNone = 0 };
enum QueryType : uint32_t { kQueryEvent = 8, kQueryOcclusion = 9 };
constexpr uint32_t kIssueEnd = 0x1;
constexpr uint32_t kIssueBegin = 0x2;

// Render states the renderer sets (the full numbering; 256 slots).
namespace Rs {
constexpr uint32_t kZEnable = 7, kFillMode = 8, kShadeMode = 9, kZWriteEnable = 14, kAlphaTestEnable = 15,
                   kLastPixel = 16, kSrcBlend = 19, kDestBlend = 20, kCullMode = 22, kZFunc = 23, kAlphaRef = 24,
                   kAlphaFunc = 25, kDitherEnable = 26, kAlphaBlendEnable = 27, kFogEnable = 28,
                   kSpecularEnable = 29, kFogColor = 34, kFogTableMode = 35, kFogStart = 36, kFogEnd = 37,
                   kFogDensity = 38, kRangeFogEnable = 48, kStencilEnable = 52, kStencilFail = 53,
                   kStencilZFail = 54, kStencilPass = 55, kStencilFunc = 56, kStencilRef = 57, kStencilMask = 58,
                   kStencilWriteMask = 59, kTextureFactor = 60, kWrap0 = 128, kClipping = 136, kLighting = 137,
                   kAmbient = 139, kFogVertexMode = 140, kColorVertex = 141, kLocalViewer = 142,
                   kNormalizeNormals = 143, kDiffuseMaterialSource = 145, kSpecularMaterialSource = 146,
                   kAmbientMaterialSource = 147, kEmissiveMaterialSource = 148, kVertexBlend = 151,
                   kClipPlaneEnable = 152, kPointSize = 154, kPointSizeMin = 155, kPointSpriteEnable = 156,
                   kPointScaleEnable = 157, kPointScaleA = 158, kPointScaleB = 159, kPointScaleC = 160,
                   kMultisampleAntialias = 161, kMultisampleMask = 162, kPatchEdgeStyle = 163,
                   kDebugMonitorToken = 165, kPointSizeMax = 166, kIndexedVertexBlendEnable = 167,
                   kColorWriteEnable = 168, kTweenFactor = 170, kBlendOp = 171, kPositionDegree = 172,
                   kNormalDegree = 173, kScissorTestEnable = 174, kSlopeScaleDepthBias = 175,
                   kAntialiasedLineEnable = 176, kMinTessellationLevel = 178, kMaxTessellationLevel = 179,
                   kAdaptiveTessX = 180, kAdaptiveTessY = 181, kAdaptiveTessZ = 182, kAdaptiveTessW = 183,
                   kEnableAdaptiveTessellation = 184, kTwoSidedStencilMode = 185, kCcwStencilFail = 186,
                   kCcwStencilZFail = 187, kCcwStencilPass = 188, kCcwStencilFunc = 189,
                   kColorWriteEnable1 = 190, kColorWriteEnable2 = 191, kColorWriteEnable3 = 192,
                   kBlendFactor = 193, kSrgbWriteEnable = 194, kDepthBias = 195, kWrap8 = 198,
                   kSeparateAlphaBlendEnable = 206, kSrcBlendAlpha = 207, kDestBlendAlpha = 208,
                   kBlendOpAlpha = 209;
constexpr uint32_t kCount = 256;
} // namespace Rs

namespace Samp {
constexpr uint32_t kAddressU = 1, kAddressV = 2, kAddressW = 3, kBorderColor = 4, kMagFilter = 5, kMinFilter = 6,
                   kMipFilter = 7, kMipMapLodBias = 8, kMaxMipLevel = 9, kMaxAnisotropy = 10, kSrgbTexture = 11,
                   kElementIndex = 12, kDmapOffset = 13;
constexpr uint32_t kStateCount = 14;  // 1-13 used
} // namespace Samp
constexpr uint32_t kVertexTextureSampler0 = 257;
constexpr uint32_t kPixelSamplerCount = 16;
constexpr uint32_t kVertexSamplerCount = 4;

namespace Tss {
constexpr uint32_t kColorOp = 1, kColorArg1 = 2, kColorArg2 = 3, kAlphaOp = 4, kAlphaArg1 = 5, kAlphaArg2 = 6,
                   kBumpEnvMat00 = 7, kBumpEnvMat01 = 8, kBumpEnvMat10 = 9, kBumpEnvMat11 = 10,
                   kTexCoordIndex = 11, kBumpEnvLScale = 22, kBumpEnvLOffset = 23, kTextureTransformFlags = 24,
                   kColorArg0 = 26, kAlphaArg0 = 27, kResultArg = 28, kConstant = 32;
constexpr uint32_t kStateCount = 33;
constexpr uint32_t kStageCount = 8;
} // namespace Tss

enum TextureFilter : uint32_t { kTexfNone = 0, kTexfPoint = 1, kTexfLinear = 2, kTexfAnisotropic = 3 };
enum TextureAddress : uint32_t { kTaddressWrap = 1, kTaddressMirror = 2, kTaddressClamp = 3, kTaddressBorder = 4,
                                 kTaddressMirrorOnce = 5 };

// Filter capability bits of Caps::textureFilterCaps.
constexpr uint32_t kFilterCapsMinAnisotropic = 0x00000400;
constexpr uint32_t kFilterCapsMagAnisotropic = 0x04000000;

// Shader register files: device state, not program state.
constexpr uint32_t kVertexFloatRegisters = 256;
constexpr uint32_t kPixelFloatRegisters = 224;
constexpr uint32_t kIntRegisters = 16;
constexpr uint32_t kBoolRegisters = 16;

struct Rect {
    int32_t left, top, right, bottom;
    bool operator==(const Rect&) const = default;
};
struct Box {
    uint32_t left, top, right, bottom, front, back;
};
struct Viewport {
    uint32_t x, y, width, height;
    float minZ, maxZ;
    bool operator==(const Viewport&) const = default;
};
struct LockedRect {
    int32_t pitch;
    void* bits;
};
struct LockedBox {
    int32_t rowPitch;
    int32_t slicePitch;
    void* bits;
};
struct VertexElement {
    uint16_t stream, offset;
    uint8_t type, method, usage, usageIndex;
};
// The end marker of a declaration: stream 0xFF, type 17 (unused).
constexpr VertexElement kDeclEnd = {0xFF, 0, 17, 0, 0, 0};

struct PresentParameters {
    uint32_t backBufferWidth, backBufferHeight;
    Format backBufferFormat;
    uint32_t backBufferCount;
    uint32_t multiSampleType, multiSampleQuality;
    uint32_t swapEffect;
    WindowHandle deviceWindow;
    int32_t windowed;
    int32_t enableAutoDepthStencil;
    Format autoDepthStencilFormat;
    uint32_t flags;
    uint32_t fullScreenRefreshRate;
    uint32_t presentationInterval;
};

struct SurfaceDesc {
    Format format;
    ResourceType type;
    uint32_t usage;
    Pool pool;
    uint32_t multiSampleType, multiSampleQuality;
    uint32_t width, height;
};

struct Caps {
    uint32_t deviceType;
    uint32_t textureFilterCaps;
    uint32_t maxTextureWidth, maxTextureHeight, maxVolumeExtent;
    uint32_t maxAnisotropy;
    uint32_t maxSimultaneousTextures;
    uint32_t numSimultaneousRTs;
    uint32_t vertexShaderVersion, pixelShaderVersion;
    uint32_t maxVertexShaderConst;
};

struct AdapterIdentifier {
    char driver[512];
    char description[512];
    uint32_t vendorId, deviceId, subSysId, revision;
};

// Every object of the interface.
class Unknown {
public:
    virtual uint32_t AddRef() = 0;
    // The new count; the object is gone once it answers 0.
    virtual uint32_t Release() = 0;

protected:
    virtual ~Unknown() = default;
};

class Resource : public Unknown {
public:
    virtual ResourceType GetType() = 0;
    virtual Pool GetPool() = 0;
};

class Surface : public Resource {
public:
    virtual Result GetDesc(SurfaceDesc* desc) = 0;
    virtual Result LockRect(LockedRect* locked, const Rect* rect, uint32_t flags) = 0;
    virtual Result UnlockRect() = 0;
};

class BaseTexture : public Resource {
public:
    virtual uint32_t GetLevelCount() = 0;
};

class Texture : public BaseTexture {
public:
    virtual Result GetLevelDesc(uint32_t level, SurfaceDesc* desc) = 0;
    virtual Result GetSurfaceLevel(uint32_t level, Surface** surface) = 0;
    virtual Result LockRect(uint32_t level, LockedRect* locked, const Rect* rect, uint32_t flags) = 0;
    virtual Result UnlockRect(uint32_t level) = 0;
};

enum CubeFace : uint32_t { kCubeFacePositiveX = 0, kCubeFaceCount = 6 };

class CubeTexture : public BaseTexture {
public:
    virtual Result GetLevelDesc(uint32_t level, SurfaceDesc* desc) = 0;
    virtual Result GetCubeMapSurface(CubeFace face, uint32_t level, Surface** surface) = 0;
    virtual Result LockRect(CubeFace face, uint32_t level, LockedRect* locked, const Rect* rect, uint32_t flags) = 0;
    virtual Result UnlockRect(CubeFace face, uint32_t level) = 0;
};

class VolumeTexture : public BaseTexture {
public:
    virtual Result LockBox(uint32_t level, LockedBox* locked, const Box* box, uint32_t flags) = 0;
    virtual Result UnlockBox(uint32_t level) = 0;
};

class VertexBuffer : public Resource {
public:
    virtual Result Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) = 0;
    virtual Result Unlock() = 0;
    virtual uint32_t GetLength() = 0;
};

class IndexBuffer : public Resource {
public:
    virtual Result Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) = 0;
    virtual Result Unlock() = 0;
    virtual uint32_t GetLength() = 0;
    virtual Format GetFormat() = 0;
};

class VertexDeclaration : public Unknown {
public:
    // Copies up to *count elements (end marker included); *count receives the total.
    virtual Result GetDeclaration(VertexElement* elements, uint32_t* count) = 0;
};

// Shaders keep the bytes of their container; GetFunction copies them.
class VertexShader : public Unknown {
public:
    virtual Result GetFunction(void* data, uint32_t* size) = 0;
};
class PixelShader : public Unknown {
public:
    virtual Result GetFunction(void* data, uint32_t* size) = 0;
};

class Query : public Unknown {
public:
    virtual QueryType GetType() = 0;
    virtual Result Issue(uint32_t flags) = 0;
    virtual Result GetData(void* data, uint32_t size, uint32_t flags) = 0;
};

class StateBlock : public Unknown {
public:
    virtual Result Apply() = 0;
};

class SwapChain : public Unknown {
public:
    virtual Result Present(const Rect* source, const Rect* dest, WindowHandle window, const void* region,
                           uint32_t flags) = 0;
    virtual Result GetBackBuffer(uint32_t index, Surface** surface) = 0;
};

class Factory;

class Device : public Unknown {
public:
    // Adds a reference to the factory that created the device.
    virtual Result GetFactory(Factory** factory) = 0;
    virtual Result TestCooperativeLevel() = 0;
    virtual Result Reset(PresentParameters* parameters) = 0;
    virtual Result Present(const Rect* source, const Rect* dest, WindowHandle window, const void* region) = 0;
    virtual Result GetDeviceCaps(Caps* caps) = 0;
    virtual Result BeginScene() = 0;
    virtual Result EndScene() = 0;
    virtual Result Clear(uint32_t count, const Rect* rects, uint32_t flags, uint32_t color, float z,
                         uint32_t stencil) = 0;

    virtual Result SetRenderState(uint32_t state, uint32_t value) = 0;
    virtual Result GetRenderState(uint32_t state, uint32_t* value) = 0;
    virtual Result SetSamplerState(uint32_t sampler, uint32_t type, uint32_t value) = 0;
    virtual Result GetSamplerState(uint32_t sampler, uint32_t type, uint32_t* value) = 0;
    virtual Result SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) = 0;
    virtual Result GetTextureStageState(uint32_t stage, uint32_t type, uint32_t* value) = 0;
    virtual Result SetTexture(uint32_t sampler, BaseTexture* texture) = 0;
    // Adds a reference to the answer, as the other getters of objects do.
    virtual Result GetTexture(uint32_t sampler, BaseTexture** texture) = 0;
    virtual Result SetStreamSource(uint32_t stream, VertexBuffer* buffer, uint32_t offset, uint32_t stride) = 0;
    virtual Result GetStreamSource(uint32_t stream, VertexBuffer** buffer, uint32_t* offset, uint32_t* stride) = 0;
    virtual Result SetIndices(IndexBuffer* buffer) = 0;
    virtual Result GetIndices(IndexBuffer** buffer) = 0;
    virtual Result SetRenderTarget(uint32_t index, Surface* surface) = 0;
    virtual Result GetRenderTarget(uint32_t index, Surface** surface) = 0;
    virtual Result SetDepthStencilSurface(Surface* surface) = 0;
    virtual Result GetDepthStencilSurface(Surface** surface) = 0;
    virtual Result SetViewport(const Viewport* viewport) = 0;
    virtual Result GetViewport(Viewport* viewport) = 0;
    virtual Result SetScissorRect(const Rect* rect) = 0;
    virtual Result GetScissorRect(Rect* rect) = 0;
    virtual Result SetVertexShader(VertexShader* shader) = 0;
    virtual Result GetVertexShader(VertexShader** shader) = 0;
    virtual Result SetPixelShader(PixelShader* shader) = 0;
    virtual Result GetPixelShader(PixelShader** shader) = 0;
    virtual Result SetVertexDeclaration(VertexDeclaration* declaration) = 0;
    virtual Result GetVertexDeclaration(VertexDeclaration** declaration) = 0;

    virtual Result SetVertexShaderConstantF(uint32_t start, const float* data, uint32_t count) = 0;
    virtual Result GetVertexShaderConstantF(uint32_t start, float* data, uint32_t count) = 0;
    virtual Result SetVertexShaderConstantI(uint32_t start, const int32_t* data, uint32_t count) = 0;
    virtual Result GetVertexShaderConstantI(uint32_t start, int32_t* data, uint32_t count) = 0;
    virtual Result SetVertexShaderConstantB(uint32_t start, const int32_t* data, uint32_t count) = 0;
    virtual Result GetVertexShaderConstantB(uint32_t start, int32_t* data, uint32_t count) = 0;
    virtual Result SetPixelShaderConstantF(uint32_t start, const float* data, uint32_t count) = 0;
    virtual Result GetPixelShaderConstantF(uint32_t start, float* data, uint32_t count) = 0;
    virtual Result SetPixelShaderConstantI(uint32_t start, const int32_t* data, uint32_t count) = 0;
    virtual Result GetPixelShaderConstantI(uint32_t start, int32_t* data, uint32_t count) = 0;
    virtual Result SetPixelShaderConstantB(uint32_t start, const int32_t* data, uint32_t count) = 0;
    virtual Result GetPixelShaderConstantB(uint32_t start, int32_t* data, uint32_t count) = 0;

    virtual Result DrawPrimitive(uint32_t type, uint32_t startVertex, uint32_t primitiveCount) = 0;
    virtual Result DrawIndexedPrimitive(uint32_t type, int32_t baseVertex, uint32_t minIndex, uint32_t vertexCount,
                                        uint32_t startIndex, uint32_t primitiveCount) = 0;

    virtual Result BeginStateBlock() = 0;
    virtual Result EndStateBlock(StateBlock** block) = 0;

    virtual Result CreateRenderTarget(uint32_t width, uint32_t height, Format format, uint32_t multiSample,
                                      uint32_t quality, int32_t lockable, Surface** surface, void* shared) = 0;
    virtual Result CreateDepthStencilSurface(uint32_t width, uint32_t height, Format format, uint32_t multiSample,
                                             uint32_t quality, int32_t discard, Surface** surface, void* shared) = 0;
    virtual Result CreateOffscreenPlainSurface(uint32_t width, uint32_t height, Format format, Pool pool,
                                               Surface** surface, void* shared) = 0;
    virtual Result CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, Format format,
                                 Pool pool, Texture** texture, void* shared) = 0;
    virtual Result CreateCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage, Format format, Pool pool,
                                     CubeTexture** texture, void* shared) = 0;
    virtual Result CreateVolumeTexture(uint32_t width, uint32_t height, uint32_t depth, uint32_t levels,
                                       uint32_t usage, Format format, Pool pool, VolumeTexture** texture,
                                       void* shared) = 0;
    virtual Result CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, Pool pool,
                                      VertexBuffer** buffer, void* shared) = 0;
    virtual Result CreateIndexBuffer(uint32_t length, uint32_t usage, Format format, Pool pool,
                                     IndexBuffer** buffer, void* shared) = 0;
    virtual Result CreateVertexDeclaration(const VertexElement* elements, VertexDeclaration** declaration) = 0;
    // function: the bytes of a shader container (shadercontainer.h), size of them.
    virtual Result CreateVertexShader(const void* function, uint32_t size, VertexShader** shader) = 0;
    virtual Result CreatePixelShader(const void* function, uint32_t size, PixelShader** shader) = 0;
    virtual Result CreateQuery(QueryType type, Query** query) = 0;
    virtual Result CreateAdditionalSwapChain(PresentParameters* parameters, SwapChain** swapChain) = 0;

    virtual Result ColorFill(Surface* surface, const Rect* rect, uint32_t color) = 0;
    virtual Result GetRenderTargetData(Surface* renderTarget, Surface* destSurface) = 0;
};

// The entry object: adapters, format checks and device creation.
class Factory : public Unknown {
public:
    virtual uint32_t GetAdapterCount() = 0;
    virtual Result GetAdapterIdentifier(uint32_t adapter, uint32_t flags, AdapterIdentifier* identifier) = 0;
    virtual Result GetDeviceCaps(uint32_t adapter, DeviceType type, Caps* caps) = 0;
    virtual Result CheckDeviceFormat(uint32_t adapter, DeviceType type, Format adapterFormat, uint32_t usage,
                                     ResourceType resourceType, Format checkFormat) = 0;
    virtual Result CheckDeviceFormatConversion(uint32_t adapter, DeviceType type, Format source,
                                               Format target) = 0;
    // The creation flags kCreateFpuPreserve and kCreateMultithreaded are accepted and change nothing here.
    virtual Result CreateDevice(uint32_t adapter, DeviceType type, WindowHandle focusWindow, uint32_t flags,
                                PresentParameters* parameters, Device** device) = 0;
};

} // namespace Platform::D3d9
