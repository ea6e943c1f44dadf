#include "platform/d3d9/displaymodes.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <stdlib.h>

namespace {

using Platform::D3d9::DisplayMode;
using Platform::D3d9::MultisampleEntry;
using Platform::D3d9::kNoIndex;
using Platform::D3d9::SetHeadlessDisplayModes;
using Platform::D3d9::GetDisplayModeCount;
using Platform::D3d9::GetDisplayMode;
using Platform::D3d9::GetCurrentDisplayMode;
using Platform::D3d9::FindDisplayMode;
using Platform::D3d9::GetMultisampleCount;
using Platform::D3d9::GetMultisample;
using Platform::D3d9::FindMultisample;
using Platform::D3d9::MultisampleCode;
using Platform::D3d9::RefreshDisplayModes;

TEST(DisplayModes, ListsAndLookups) {
    const DisplayMode modes[] = {{800, 600, 60, 22}, {1280, 720, 60, 22}, {1280, 720, 75, 22}, {1280, 720, 60, 23}};
    SetHeadlessDisplayModes(modes, 4, {1280, 720, 75, 22});
    EXPECT_EQ(GetDisplayModeCount(), 4u);
    DisplayMode m;
    ASSERT_TRUE(GetDisplayMode(2, &m));
    EXPECT_EQ(m, modes[2]);
    EXPECT_FALSE(GetDisplayMode(4, &m));
    bool windowed = false;
    ASSERT_TRUE(GetCurrentDisplayMode(&m, &windowed));
    EXPECT_EQ(m, (DisplayMode{1280, 720, 75, 22}));
    EXPECT_TRUE(windowed);
    const struct {
        uint32_t w, h, r, index;
    } finds[] = {{800, 600, 60, 0}, {1280, 720, 60, 1}, {1280, 720, 75, 2}, {1280, 720, 50, kNoIndex},
                 {600, 800, 60, kNoIndex}};
    for (const auto& f : finds)
        EXPECT_EQ(FindDisplayMode(f.w, f.h, f.r), f.index) << f.w << "x" << f.h << "@" << f.r;
    SetHeadlessDisplayModes(modes, 0, {1, 1, 1, 22});
    EXPECT_EQ(FindDisplayMode(800, 600, 60), kNoIndex) << "an empty list finds nothing";
    SetHeadlessDisplayModes(nullptr, 0, {});
}

TEST(DisplayModes, MultisampleListAndCodes) {
    ASSERT_EQ(GetMultisampleCount(), 4u);
    const uint32_t types[] = {0, 2, 4, 8};
    for (uint32_t i = 0; i < 4; ++i) {
        MultisampleEntry e;
        ASSERT_TRUE(GetMultisample(i, &e));
        EXPECT_EQ(e.type, types[i]);
    }
    MultisampleEntry e;
    EXPECT_FALSE(GetMultisample(4, &e));
    const struct {
        uint32_t type, quality, index, typeAfter;
    } finds[] = {{0, 0, 0, 0}, {2, 5, 1, 2}, {4, 0, 2, 4}, {8, 1, 3, 8}, {6, 3, 0, 0}, {1, 0, 0, 0}, {16, 2, 0, 0}};
    for (const auto& f : finds) {
        SCOPED_TRACE(f.type);
        uint32_t type = f.type, quality = f.quality;
        EXPECT_EQ(FindMultisample(&type, &quality), f.index);
        EXPECT_EQ(type, f.typeAfter);
        EXPECT_EQ(quality, 0u) << "lowered to the entry's maximum, or 0 when none matched";
    }
    const uint32_t codes[] = {0, 0, 1, 0, 2, 0, 3, 0, 4, 0};
    for (uint32_t t = 0; t < 10; ++t)
        EXPECT_EQ(MultisampleCode(t), codes[t]) << t;
    EXPECT_EQ(MultisampleCode(16), 0u);
}

TEST(DisplayModes, FromTheDisplayUnderTheDummyDriver) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    SetHeadlessDisplayModes(nullptr, 0, {});
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    RefreshDisplayModes();
    EXPECT_GE(GetDisplayModeCount(), 1u);
    DisplayMode current;
    ASSERT_TRUE(GetCurrentDisplayMode(&current, nullptr));
    EXPECT_GT(current.width, 0u);
    EXPECT_GT(current.height, 0u);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    RefreshDisplayModes();
}

} // namespace
