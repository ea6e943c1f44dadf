#include "graphicdevicerig.h"

#include "graphic/devicecaps.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

namespace GraphicTest {
namespace {

using Log = std::vector<std::string>;

const char* const kForcedDefaultsGolden[] = {
#include "forceddefaults.golden.inc"
};

// The device calls of a display wrapper's construction: the forced defaults (recorded into
// the new default state block, then applied once) and the dynamic buffers.
TEST(DefaultStates, ForcedFormMatchesTheGoldenListing) {
    DeviceRig rig;
    const Log got = rig.TakeLog();
    const Log want(std::begin(kForcedDefaultsGolden), std::end(kForcedDefaultsGolden));
    if (got != want) {
        std::ofstream out("/tmp/forceddefaults.actual");
        for (const std::string& line : got)
            out << "\"" << line << "\",\n";
    }
    EXPECT_EQ(got, want);
}

TEST(DefaultStates, SoftRightAfterForcedSendsOnlyTheUnconditionalCalls) {
    DeviceRig rig;
    rig.TakeLog();
    rig.wrapper->ApplyDefaultStatesSoft();
    Log want;
    for (uint32_t s = 0; s < 16; ++s)
        want.push_back("SetTexture(" + std::to_string(s) + ", null)");
    for (uint32_t s = 257; s <= 260; ++s)
        want.push_back("SetTexture(" + std::to_string(s) + ", null)");
    want.insert(want.end(), {"SetVertexShader(null)", "SetPixelShader(null)", "SetVertexShaderConstantF(0, 256)",
                             "SetVertexShaderConstantI(0, 16)", "SetVertexShaderConstantB(0, 16)",
                             "SetPixelShaderConstantF(0, 224)", "SetPixelShaderConstantI(0, 16)",
                             "SetPixelShaderConstantB(0, 16)"});
    EXPECT_EQ(rig.TakeLog(), want);
    EXPECT_EQ(rig.wrapper->GetSamplersTouched(), 0xFFFFu);
}

TEST(DefaultStates, SoftFormSetsOnlyWhatDiffers) {
    DeviceRig rig;
    rig.wrapper->SetRenderState(22, 1);
    rig.wrapper->SetSamplerState(4, Dx9::Samp::kAddressV, Dx9::kTaddressClamp);
    rig.TakeLog();
    rig.wrapper->ApplyDefaultStatesSoft();
    const Log got = rig.TakeLog();
    ASSERT_GE(got.size(), 2u);
    EXPECT_EQ(got[0], "SetRenderState(22, 3)");
    EXPECT_EQ(got[1], "SetSamplerState(4, 2, 1)");
    EXPECT_EQ(got.size(), 2u + 28u);
}

TEST(DefaultStates, FastRestoreKeepsTheSnapshotAndForgetsObjects) {
    DeviceRig rig;
    Dx9::Surface* back = rig.wrapper->FetchRenderTarget(0);
    rig.wrapper->SetRenderState(22, 1);
    rig.wrapper->SetSamplerState(2, Dx9::Samp::kMipFilter, Dx9::kTexfPoint);
    rig.TakeLog();
    rig.wrapper->RestoreDefaultStates();
    const Log restore = rig.TakeLog();
    ASSERT_EQ(restore.size(), 7u);
    EXPECT_EQ(restore[0], "StateBlock::Apply(#" +
                              std::to_string(Dx9::HeadlessDevice::SerialOf(rig.wrapper->GetDefaultStateBlock())) + ")");
    EXPECT_EQ(rig.device->GetState().renderStates[22], 3u);
    EXPECT_EQ(rig.device->GetState().samplerStates[2][Dx9::Samp::kMipFilter], uint32_t(Dx9::kTexfLinear));
    rig.wrapper->SetRenderState(22, 3);
    rig.wrapper->SetRenderTarget(0, back);
    EXPECT_EQ(rig.TakeLog(), Log{"SetRenderTarget(0, #1)"});
    back->Release();
}

TEST(DefaultStates, DefaultsCarryTheFilterConfiguration) {
    DeviceRig rig;
    Graphic::DeviceCaps caps;
    caps.Read(rig.device);
    rig.wrapper->SetCaps(&caps);
    rig.wrapper->ConfigureFiltering(true, 8);
    rig.wrapper->SetMipLodBias(0x3F000000u);
    rig.wrapper->ApplyDefaultStates(true);
    const Dx9::HeadlessState& s = rig.device->GetState();
    EXPECT_EQ(s.samplerStates[9][Dx9::Samp::kMinFilter], uint32_t(Dx9::kTexfAnisotropic));
    EXPECT_EQ(s.samplerStates[9][Dx9::Samp::kMagFilter], uint32_t(Dx9::kTexfAnisotropic));
    EXPECT_EQ(s.samplerStates[9][Dx9::Samp::kMaxAnisotropy], 8u);
    EXPECT_EQ(s.samplerStates[9][Dx9::Samp::kMipMapLodBias], 0x3F000000u);
    // Vertex samplers take no substitution.
    EXPECT_EQ(s.samplerStates[17][Dx9::Samp::kMinFilter], uint32_t(Dx9::kTexfLinear));
    EXPECT_EQ(s.stageStates[0][Dx9::Tss::kColorOp], 4u);
    EXPECT_EQ(s.stageStates[2][Dx9::Tss::kTexCoordIndex], 2u);
}

} // namespace
} // namespace GraphicTest
