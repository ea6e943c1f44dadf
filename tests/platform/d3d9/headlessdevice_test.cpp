#include "platform/d3d9/devicehelpers.h"
#include "platform/d3d9/headlessdevice.h"
#include "platform/d3d9/shadercontainer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace Platform::D3d9 {
namespace {

PresentParameters SmallWindow() {
    PresentParameters p{};
    p.backBufferWidth = 64;
    p.backBufferHeight = 32;
    p.backBufferFormat = kFmtA8R8G8B8;
    p.windowed = 1;
    p.enableAutoDepthStencil = 1;
    p.autoDepthStencilFormat = kFmtD24S8;
    return p;
}

struct HeadlessDeviceTest : ::testing::Test {
    HeadlessFactory* factory = nullptr;
    HeadlessDevice* device = nullptr;
    void Open(const HeadlessProfile& profile = HeadlessProfile()) {
        factory = new HeadlessFactory(profile);
        PresentParameters p = SmallWindow();
        Device* d = nullptr;
        ASSERT_EQ(factory->CreateDevice(0, kDevTypeHal, nullptr, kCreateMultithreaded | kCreateFpuPreserve, &p, &d),
                  kOk);
        device = static_cast<HeadlessDevice*>(d);
    }
    void SetUp() override { Open(); }
    void TearDown() override {
        if (device) {
            EXPECT_EQ(device->Release(), 0u);
        }
        factory->Release();
    }
};

TEST_F(HeadlessDeviceTest, ResetRefusedWhileDefaultPoolResourcesLive) {
    Texture* managed = nullptr;
    Texture* target = nullptr;
    VertexBuffer* dynamic = nullptr;
    StateBlock* block = nullptr;
    ASSERT_EQ(device->CreateTexture(16, 16, 1, 0, kFmtA8R8G8B8, kPoolManaged, &managed, nullptr), kOk);
    ASSERT_EQ(device->CreateTexture(16, 16, 1, kUsageRenderTarget, kFmtA8R8G8B8, kPoolDefault, &target, nullptr), kOk);
    ASSERT_EQ(device->CreateVertexBuffer(64, kUsageDynamic, 0, kPoolDefault, &dynamic, nullptr), kOk);
    ASSERT_EQ(device->BeginStateBlock(), kOk);
    ASSERT_EQ(device->EndStateBlock(&block), kOk);
    EXPECT_EQ(device->GetLiveDefaultCount(), 3u);

    // The managed texture's data survives.
    LockedRect locked{};
    ASSERT_EQ(managed->LockRect(0, &locked, nullptr, 0), kOk);
    static_cast<uint8_t*>(locked.bits)[5] = 0xAB;
    managed->UnlockRect(0);

    PresentParameters p = SmallWindow();
    EXPECT_EQ(device->Reset(&p), kErrInvalidCall);
    target->Release();
    dynamic->Release();
    EXPECT_EQ(device->Reset(&p), kErrInvalidCall);
    block->Release();
    EXPECT_EQ(device->Reset(&p), kOk);
    ASSERT_EQ(managed->LockRect(0, &locked, nullptr, 0), kOk);
    EXPECT_EQ(static_cast<uint8_t*>(locked.bits)[5], 0xAB);
    managed->Release();
}

TEST_F(HeadlessDeviceTest, FaultScriptAnswersInOrderThenOk) {
    factory->ScriptResult(ScriptedCall::kTestCooperativeLevel, kErrDeviceLost);
    factory->ScriptResult(ScriptedCall::kTestCooperativeLevel, kErrDeviceNotReset);
    factory->ScriptResult(ScriptedCall::kReset, kErrDeviceLost);
    factory->ScriptResult(ScriptedCall::kPresent, kErrDeviceLost);
    factory->ScriptResult(ScriptedCall::kCreateDevice, kErrNotAvailable);
    EXPECT_EQ(device->TestCooperativeLevel(), kErrDeviceLost);
    EXPECT_EQ(device->TestCooperativeLevel(), kErrDeviceNotReset);
    EXPECT_EQ(device->TestCooperativeLevel(), kOk);
    PresentParameters p = SmallWindow();
    EXPECT_EQ(device->Reset(&p), kErrDeviceLost);
    EXPECT_EQ(device->Reset(&p), kOk);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), kErrDeviceLost);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), kOk);
    Device* second = reinterpret_cast<Device*>(1);
    EXPECT_EQ(factory->CreateDevice(0, kDevTypeHal, nullptr, 0, &p, &second), kErrNotAvailable);
    EXPECT_EQ(second, nullptr);
}

TEST_F(HeadlessDeviceTest, StateBlockCapturesWithoutApplyingAndReplaysOnApply) {
    ASSERT_EQ(device->BeginStateBlock(), kOk);
    device->SetRenderState(Rs::kCullMode, 3);
    const float c[4] = {1, 2, 3, 4};
    device->SetPixelShaderConstantF(7, c, 1);
    StateBlock* block = nullptr;
    ASSERT_EQ(device->EndStateBlock(&block), kOk);
    EXPECT_EQ(device->GetState().renderStates[Rs::kCullMode], 2u);
    EXPECT_EQ(device->GetState().psFloat[7][2], 0.0f);
    device->ClearCallLog();
    ASSERT_EQ(block->Apply(), kOk);
    EXPECT_EQ(device->GetState().renderStates[Rs::kCullMode], 3u);
    EXPECT_EQ(device->GetState().psFloat[7][2], 3.0f);
    // The captured calls do not enter the log: only the apply does.
    ASSERT_EQ(device->GetCallLog().size(), 1u);
    EXPECT_EQ(device->GetCallLog()[0].rfind("StateBlock::Apply(#", 0), 0u);
    block->Release();
}

TEST_F(HeadlessDeviceTest, ObjectsOutlivingTheirDeviceStaySafe) {
    StateBlock* block = nullptr;
    Texture* texture = nullptr;
    device->BeginStateBlock();
    device->SetRenderState(Rs::kCullMode, 1);
    device->EndStateBlock(&block);
    device->CreateTexture(4, 4, 1, 0, kFmtA8R8G8B8, kPoolManaged, &texture, nullptr);
    EXPECT_EQ(device->Release(), 0u);
    device = nullptr;
    EXPECT_EQ(block->Apply(), kErrInvalidCall);
    LockedRect locked{};
    EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), kOk);
    EXPECT_EQ(block->Release(), 0u);
    EXPECT_EQ(texture->Release(), 0u);
}

TEST_F(HeadlessDeviceTest, DestroyedObjectsUnbindThemselves) {
    Texture* t = nullptr;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, kFmtA8R8G8B8, kPoolManaged, &t, nullptr), kOk);
    ASSERT_EQ(device->BeginStateBlock(), kOk);
    device->SetTexture(2, t);
    StateBlock* block = nullptr;
    device->EndStateBlock(&block);
    device->SetTexture(3, t);
    EXPECT_NE(device->GetState().textures[3], 0u);
    t->Release();
    EXPECT_EQ(device->GetState().textures[3], 0u);
    BaseTexture* bound = reinterpret_cast<BaseTexture*>(1);
    device->GetTexture(3, &bound);
    EXPECT_EQ(bound, nullptr);
    block->Apply();  // names the destroyed texture no more
    EXPECT_EQ(device->GetState().textures[2], 0u);
    block->Release();
}

TEST_F(HeadlessDeviceTest, ClearColorFillAndReadBackWorkOnMemory) {
    Surface* target = nullptr;
    Surface* copy = nullptr;
    ASSERT_EQ(device->CreateRenderTarget(8, 4, kFmtA8R8G8B8, 0, 0, 0, &target, nullptr), kOk);
    ASSERT_EQ(device->CreateOffscreenPlainSurface(8, 4, kFmtA8R8G8B8, kPoolSystemMem, &copy, nullptr), kOk);
    ASSERT_EQ(device->SetRenderTarget(0, target), kOk);
    ASSERT_EQ(device->Clear(0, nullptr, kClearTarget, 0xFF102030u, 1.0f, 0), kOk);
    const Rect r{2, 1, 4, 3};
    ASSERT_EQ(device->ColorFill(target, &r, 0x11223344u), kOk);
    ASSERT_EQ(device->GetRenderTargetData(target, copy), kOk);
    LockedRect locked{};
    ASSERT_EQ(copy->LockRect(&locked, nullptr, kLockReadOnly), kOk);
    auto pixel = [&](int x, int y) {
        uint32_t v;
        std::memcpy(&v, static_cast<uint8_t*>(locked.bits) + y * locked.pitch + x * 4, 4);
        return v;
    };
    EXPECT_EQ(pixel(0, 0), 0xFF102030u);
    EXPECT_EQ(pixel(2, 1), 0x11223344u);
    EXPECT_EQ(pixel(3, 2), 0x11223344u);
    EXPECT_EQ(pixel(4, 2), 0xFF102030u);
    copy->UnlockRect();
    // Read-back into a default-pool or differently sized surface is refused.
    EXPECT_EQ(device->GetRenderTargetData(target, target), kErrInvalidCall);
    Surface* small = nullptr;
    device->CreateOffscreenPlainSurface(4, 4, kFmtA8R8G8B8, kPoolSystemMem, &small, nullptr);
    EXPECT_EQ(device->GetRenderTargetData(target, small), kErrInvalidCall);
    small->Release();
    copy->Release();
    target->Release();
}

TEST_F(HeadlessDeviceTest, LocksStayInsideTheResource) {
    VertexBuffer* vb = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(64, 0, 0, kPoolManaged, &vb, nullptr), kOk);
    void* data = nullptr;
    EXPECT_EQ(vb->Lock(60, 4, &data, 0), kOk);
    EXPECT_EQ(vb->Lock(60, 8, &data, 0), kErrInvalidCall);
    EXPECT_EQ(vb->Lock(0xFFFFFFF0u, 32, &data, 0), kErrInvalidCall);
    vb->Release();
    Texture* dxt = nullptr;
    ASSERT_EQ(device->CreateTexture(8, 8, 0, 0, kFmtDxt1, kPoolManaged, &dxt, nullptr), kOk);
    EXPECT_EQ(dxt->GetLevelCount(), 4u);
    LockedRect locked{};
    ASSERT_EQ(dxt->LockRect(0, &locked, nullptr, 0), kOk);
    EXPECT_EQ(locked.pitch, 16);  // two 8-byte blocks a row
    const Rect outside{0, 0, 9, 8};
    EXPECT_EQ(dxt->LockRect(0, &locked, &outside, 0), kErrInvalidCall);
    EXPECT_EQ(dxt->LockRect(4, &locked, nullptr, 0), kErrInvalidCall);
    dxt->Release();
    VolumeTexture* volume = nullptr;
    ASSERT_EQ(device->CreateVolumeTexture(4, 4, 4, 1, 0, kFmtA8R8G8B8, kPoolManaged, &volume, nullptr), kOk);
    LockedBox box{};
    const Box inner{1, 1, 2, 2, 3, 4};
    ASSERT_EQ(volume->LockBox(0, &box, &inner, 0), kOk);
    EXPECT_EQ(box.rowPitch, 16);
    EXPECT_EQ(box.slicePitch, 64);
    const Box deep{0, 0, 1, 1, 0, 5};
    EXPECT_EQ(volume->LockBox(0, &box, &deep, 0), kErrInvalidCall);
    volume->Release();
}

TEST_F(HeadlessDeviceTest, RefusedShaderIsCreatedEmptyAndBindsNull) {
    ShaderContainer c;
    c.stage = ShaderStage::kVertex;
    c.name = "skin";
    c.source = "x";
    std::vector<uint8_t> bytes = WriteShaderContainer(c);
    VertexShader* good = nullptr;
    ASSERT_EQ(device->CreateVertexShader(bytes.data(), uint32_t(bytes.size()), &good), kOk);
    device->SetVertexShader(good);
    EXPECT_NE(device->GetState().vertexShader, 0u);
    bytes[0] = 'X';
    VertexShader* bad = nullptr;
    ASSERT_EQ(device->CreateVertexShader(bytes.data(), uint32_t(bytes.size()), &bad), kOk);
    EXPECT_NE(device->GetLastShaderError().find("magic"), std::string::npos);
    device->SetVertexShader(bad);
    EXPECT_EQ(device->GetState().vertexShader, 0u);
    // A pixel stage container given to the vertex entry is refused too.
    c.stage = ShaderStage::kPixel;
    bytes = WriteShaderContainer(c);
    VertexShader* wrong = nullptr;
    device->CreateVertexShader(bytes.data(), uint32_t(bytes.size()), &wrong);
    EXPECT_NE(device->GetLastShaderError().find("skin"), std::string::npos);
    wrong->Release();
    bad->Release();
    good->Release();
}

TEST_F(HeadlessDeviceTest, CallLogNamesCallsArgumentsAndObjects) {
    device->ClearCallLog();
    IndexBuffer* ib = nullptr;
    device->CreateIndexBuffer(32, 0, kFmtIndex16, kPoolManaged, &ib, nullptr);
    device->SetIndices(ib);
    device->SetRenderState(Rs::kCullMode, 1);
    device->SetIndices(nullptr);
    const std::vector<std::string> expected = {"CreateIndexBuffer(32, 0, 101, 1)", "SetIndices(#3)",
                                               "SetRenderState(22, 1)", "SetIndices(null)"};
    EXPECT_EQ(device->GetCallLog(), expected);
    device->SetCallLogMode(CallLogMode::kCountOnly);
    device->SetRenderState(Rs::kCullMode, 2);
    EXPECT_EQ(device->GetCallLog().size(), 4u);
    EXPECT_EQ(device->GetCallCount(), 5u);
    ib->Release();
}

struct RequirementCase {
    uint32_t width, height, levels;
    Format format;
    uint32_t wantWidth, wantHeight, wantLevels;
    Format wantFormat;
};

TEST_F(HeadlessDeviceTest, TextureRequirementsRoundClampAndSubstitute) {
    TearDown();
    HeadlessProfile profile;
    profile.maxTextureSize = 256;
    profile.unsupportedFormats = {kFmtA16B16G16R16F};
    Open(profile);
    const RequirementCase cases[] = {
        {6, 10, 1, kFmtDxt5, 8, 12, 1, kFmtDxt5},
        {1024, 100, 0, kFmtA8R8G8B8, 256, 100, 9, kFmtA8R8G8B8},
        {64, 64, 20, kFmtA8R8G8B8, 64, 64, 7, kFmtA8R8G8B8},
        {32, 32, 2, kFmtA16B16G16R16F, 32, 32, 2, kFmtA8R8G8B8},
    };
    for (const RequirementCase& c : cases) {
        uint32_t w = c.width, h = c.height, l = c.levels;
        Format f = c.format;
        ASSERT_EQ(CheckTextureRequirements(device, &w, &h, &l, 0, &f, kPoolManaged), kOk);
        EXPECT_EQ(w, c.wantWidth);
        EXPECT_EQ(h, c.wantHeight);
        EXPECT_EQ(l, c.wantLevels);
        EXPECT_EQ(f, c.wantFormat);
    }
}

TEST(HeadlessFactory, CapsProfileReachesCapsAndFormatChecks) {
    HeadlessProfile profile;
    profile.anisotropicMin = true;
    profile.anisotropicMag = false;
    profile.vendorId = 0x4321;
    profile.g16r16RenderTarget = false;
    profile.refusedConversions = {{kFmtA8R8G8B8, kFmtR5G6B5}};
    auto* factory = new HeadlessFactory(profile);
    Caps caps{};
    ASSERT_EQ(factory->GetDeviceCaps(0, kDevTypeHal, &caps), kOk);
    EXPECT_NE(caps.textureFilterCaps & kFilterCapsMinAnisotropic, 0u);
    EXPECT_EQ(caps.textureFilterCaps & kFilterCapsMagAnisotropic, 0u);
    AdapterIdentifier id{};
    ASSERT_EQ(factory->GetAdapterIdentifier(0, 0, &id), kOk);
    EXPECT_EQ(id.vendorId, 0x4321u);
    EXPECT_EQ(factory->GetAdapterIdentifier(1, 0, &id), kErrInvalidCall);
    EXPECT_TRUE(Failed(factory->CheckDeviceFormat(0, kDevTypeHal, kFmtX8R8G8B8, kUsageRenderTarget, kRtypeTexture,
                                                  kFmtG16R16)));
    EXPECT_EQ(factory->CheckDeviceFormat(0, kDevTypeHal, kFmtX8R8G8B8, 0, kRtypeTexture, kFmtG16R16), kOk);
    EXPECT_TRUE(Failed(factory->CheckDeviceFormatConversion(0, kDevTypeHal, kFmtA8R8G8B8, kFmtR5G6B5)));
    EXPECT_EQ(factory->CheckDeviceFormatConversion(0, kDevTypeHal, kFmtA8R8G8B8, kFmtX8R8G8B8), kOk);
    EXPECT_EQ(factory->Release(), 0u);
}

} // namespace
} // namespace Platform::D3d9
