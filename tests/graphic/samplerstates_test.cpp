#include "graphicdevicerig.h"

#include "graphic/devicecaps.h"
#include "graphic/displayoptions.h"
#include "graphic/samplerstateset.h"
#include "graphic/textureref.h"

#include <gtest/gtest.h>

namespace GraphicTest {
namespace {

using Log = std::vector<std::string>;
using Graphic::TextureRef;

struct FilterCase {
    bool capsMin, capsMag;
    bool anisotropic;
    uint32_t level;
    uint32_t refFilter;  // both mag and min of the TextureRef
    uint32_t wantMin, wantMag, wantLevel;
};

TEST(SamplerFiltering, CapsLevelsAndTextureFiltersGiveTheBoundStates) {
    const FilterCase cases[] = {
        {true, true, true, 4, Dx9::kTexfLinear, 3, 3, 4},
        {true, false, true, 0, Dx9::kTexfLinear, 3, 2, 1},
        {false, true, true, 20, Dx9::kTexfLinear, 2, 3, 16},
        {false, false, true, 16, Dx9::kTexfLinear, 2, 2, 16},
        {true, true, false, 8, Dx9::kTexfLinear, 2, 2, 1},
        {true, true, true, 8, Dx9::kTexfPoint, 1, 1, 8},
    };
    for (const FilterCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.capsMin << c.capsMag << c.anisotropic << " level " << c.level);
        Dx9::HeadlessProfile profile;
        profile.anisotropicMin = c.capsMin;
        profile.anisotropicMag = c.capsMag;
        DeviceRig rig(profile);
        Graphic::DeviceCaps caps;
        caps.Read(rig.device);
        rig.wrapper->SetCaps(&caps);
        rig.wrapper->ConfigureFiltering(c.anisotropic, c.level);
        EXPECT_EQ(rig.wrapper->GetMaxAnisotropy(), c.wantLevel);
        TextureRef ref;
        ref.SetFilters(c.refFilter, c.refFilter, Dx9::kTexfPoint);
        ref.BindToSampler(6, *rig.wrapper);
        EXPECT_EQ(rig.device->GetState().samplerStates[6][Dx9::Samp::kMinFilter], c.wantMin);
        EXPECT_EQ(rig.device->GetState().samplerStates[6][Dx9::Samp::kMagFilter], c.wantMag);
    }
}

TEST(SamplerFiltering, ApplyFilterSettingsSendsNothing) {
    DeviceRig rig;
    rig.TakeLog();
    Graphic::DisplayOptions options;
    options.UseAnisotropicFiltering = true;
    options.MaxAnisotropy = 0;
    options.OverrideMipLodBias = true;
    options.MipLodBias = -0.5f;
    rig.wrapper->ApplyFilterSettings(options);
    EXPECT_TRUE(rig.TakeLog().empty());
    EXPECT_EQ(rig.wrapper->GetMaxAnisotropy(), 1u);
    EXPECT_EQ(rig.wrapper->GetMipLodBias(), 0xBF000000u);
    options.OverrideMipLodBias = false;
    options.UseAnisotropicFiltering = false;
    options.MaxAnisotropy = 12;
    rig.wrapper->ApplyFilterSettings(options);
    EXPECT_EQ(rig.wrapper->GetMipLodBias(), 0u);
    EXPECT_EQ(rig.wrapper->GetMaxAnisotropy(), 1u);
}

TEST(TextureRefBinding, SecondBindIssuesNothingButTouchesTheSampler) {
    DeviceRig rig;
    Graphic::TextureHolder* holder = rig.wrapper->CreateTexture(8, 8, 1, 0, Dx9::kFmtA8R8G8B8, Dx9::kPoolManaged);
    TextureRef ref;
    ref.SetTexture(holder);
    holder->Release();  // the reference keeps it
    ref.SetEngineAddressModes(Graphic::AddressMode_Clamp, Graphic::AddressMode_Mirror, 7);
    rig.TakeLog();
    ref.BindToSampler(3, *rig.wrapper);
    const std::string tex = "#" + std::to_string(Dx9::HeadlessDevice::SerialOf(ref.GetD3DTexture()));
    EXPECT_EQ(rig.TakeLog(), (Log{"SetTexture(3, " + tex + ")", "SetSamplerState(3, 1, 3)", "SetSamplerState(3, 2, 2)"}));
    EXPECT_EQ(rig.wrapper->GetSamplersTouched(), 1u << 3);
    ref.BindToSampler(3, *rig.wrapper);
    EXPECT_TRUE(rig.TakeLog().empty());
    EXPECT_EQ(rig.wrapper->GetSamplersTouched(), 1u << 3);
    // Nothing is recorded either.
    bool silent = false;
    EXPECT_TRUE(rig.RecordAndReplay(*rig.wrapper, [&] { ref.BindToSampler(3, *rig.wrapper); }, &silent).empty());
}

TEST(TextureRefBinding, FixedBindIgnoresTheStoredStates) {
    DeviceRig rig;
    TextureRef ref;
    ref.SetAddressModes(Dx9::kTaddressBorder, Dx9::kTaddressBorder, Dx9::kTaddressBorder);
    ref.BindToSamplerFixed(8, *rig.wrapper, false);
    const uint32_t* s = rig.device->GetState().samplerStates[8];
    EXPECT_EQ(s[Dx9::Samp::kAddressU], 3u);
    EXPECT_EQ(s[Dx9::Samp::kAddressW], 1u);
    EXPECT_EQ(s[Dx9::Samp::kMagFilter], 1u);
    EXPECT_EQ(s[Dx9::Samp::kMipFilter], 1u);
    ref.BindToSamplerFixed(8, *rig.wrapper, true);
    EXPECT_EQ(s[Dx9::Samp::kAddressU], 1u);
    EXPECT_EQ(s[Dx9::Samp::kMinFilter], 2u);
}

TEST(TextureRefBinding, EngineTranslationTables) {
    const uint32_t address[][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 1}, {7, 1}, {0xFFFFFFFFu, 1}};
    for (const auto& a : address)
        EXPECT_EQ(Graphic::TranslateAddressMode(a[0]), a[1]) << a[0];
    const uint32_t filter[][2] = {{0, 1}, {1, 2}, {2, 0}, {3, 2}, {99, 2}};
    for (const auto& f : filter)
        EXPECT_EQ(Graphic::TranslateFilterType(f[0]), f[1]) << f[0];
    TextureRef ref;
    ref.SetEngineFilters(Graphic::Filter_Point, Graphic::Filter_None, 42);
    EXPECT_EQ(ref.magFilter(), 1u);
    EXPECT_EQ(ref.minFilter(), 0u);
    EXPECT_EQ(ref.mipFilter(), 2u);
}

TEST(SamplerDefaults, RestoreWithNothingTouchedStillSetsTheFixedSamplers) {
    DeviceRig rig;
    rig.TakeLog();
    ASSERT_EQ(rig.wrapper->GetSamplersTouched(), 0u);
    rig.wrapper->RestoreSamplerDefaults();
    const Log want = {"SetSamplerState(15, 5, 1)", "SetSamplerState(15, 6, 1)", "SetSamplerState(15, 7, 0)",
                      "SetSamplerState(8, 5, 1)",  "SetSamplerState(8, 6, 1)",  "SetSamplerState(8, 7, 0)",
                      "SetSamplerState(12, 1, 3)", "SetSamplerState(12, 2, 3)", "SetSamplerState(12, 3, 3)",
                      "SetSamplerState(7, 7, 0)",  "SetSamplerState(7, 1, 3)",  "SetSamplerState(7, 2, 3)",
                      "SetSamplerState(7, 3, 3)"};
    EXPECT_EQ(rig.TakeLog(), want);
    EXPECT_EQ(rig.wrapper->GetSamplersTouched(), (1u << 15) | (1u << 8) | (1u << 12) | (1u << 7));
}

TEST(SamplerDefaults, TouchedSamplersReturnToWrapAndTheDefaultFilters) {
    DeviceRig rig;
    rig.wrapper->SetSamplerAddressModes(2, 3, 3, 3);
    rig.wrapper->SetSamplerFilters(2, 1, 1, 0);
    rig.wrapper->RestoreSamplerDefaults();
    const uint32_t* s = rig.device->GetState().samplerStates[2];
    for (uint32_t state = 1; state <= 3; ++state)
        EXPECT_EQ(s[state], 1u);
    for (uint32_t state = 5; state <= 7; ++state)
        EXPECT_EQ(s[state], 2u);
}

TEST(SamplerStateSets, RecordedBindingsKeepTheirValuesUntilApplied) {
    DeviceRig rig;
    Graphic::DeviceCaps caps;
    caps.Read(rig.device);
    rig.wrapper->SetCaps(&caps);
    rig.wrapper->ConfigureFiltering(true, 4);
    TextureRef ref;
    ref.SetAddressModes(3, 3, 3);
    Graphic::SamplerStateSet set;
    ref.RecordToStateSet(5, set);
    ref.RecordToStateSet(2, set);
    EXPECT_EQ(set.lowestTexture, 2);
    EXPECT_EQ(set.highestTexture, 5);
    EXPECT_EQ(set.lowestState[5], 1);
    EXPECT_EQ(set.highestState[5], 7);
    EXPECT_EQ(set.values[5][Dx9::Samp::kMinFilter], 2u);  // stored as given
    set.Apply(*rig.wrapper);
    EXPECT_EQ(rig.device->GetState().samplerStates[5][Dx9::Samp::kMinFilter], 3u);
    EXPECT_EQ(set.highestTexture, -1);
}

} // namespace
} // namespace GraphicTest
