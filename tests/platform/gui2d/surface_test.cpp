#include "platform/gui2d/surface.h"

#include <gtest/gtest.h>
#include <pixman.h>

#include <cstring>
#include <random>

namespace {

using namespace Platform::Gui2d;

void SetPixel(Bitmap& bitmap, int32_t x, int32_t y, uint8_t b, uint8_t g, uint8_t r, uint8_t a) {
    uint8_t* p = bitmap.PixelAt(x, y);
    p[0] = b;
    p[1] = g;
    p[2] = r;
    p[3] = a;
}

void FillRandomPremultiplied(Bitmap& bitmap, std::mt19937& random) {
    uint8_t* p = bitmap.GetBits();
    for (int32_t i = 0; i < bitmap.GetWidth() * bitmap.GetHeight(); ++i, p += 4) {
        // Plenty of the two ends, where fast paths live.
        const uint32_t pick = random() % 8;
        const uint32_t a = pick == 0 ? 0 : pick == 1 ? 255 : random() & 0xFF;
        p[3] = uint8_t(a);
        for (int c = 0; c < 3; ++c)
            p[c] = uint8_t((random() & 0xFF) * a / 255);
    }
}

TEST(Gui2dSurface, AlphaBlendMatchesPixmanOverWithSolidMask) {
    constexpr int32_t kWidth = 61, kHeight = 37; // odd sizes catch tail handling
    std::mt19937 random(12345);
    const uint8_t alphas[] = {255, 254, 200, 128, 77, 1};
    for (uint8_t sca : alphas) {
        SCOPED_TRACE(int(sca));
        Bitmap source(kWidth, kHeight), ours(kWidth, kHeight);
        FillRandomPremultiplied(source, random);
        FillRandomPremultiplied(ours, random);
        Bitmap theirs = ours;
        DeviceContext from(&source), to(&ours);
        ASSERT_TRUE(AlphaBlend(to, 0, 0, kWidth, kHeight, from, 0, 0, kWidth, kHeight, BlendFunction{sca, true}));

        pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight,
                                                       reinterpret_cast<uint32_t*>(source.GetBits()), kWidth * 4);
        pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight,
                                                       reinterpret_cast<uint32_t*>(theirs.GetBits()), kWidth * 4);
        const pixman_color_t color{0, 0, 0, uint16_t(sca * 257)};
        pixman_image_t* mask = pixman_image_create_solid_fill(&color);
        pixman_image_composite32(PIXMAN_OP_OVER, src, mask, dst, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
        pixman_image_unref(mask);
        pixman_image_unref(src);
        pixman_image_unref(dst);

        int worst = 0;
        for (int32_t i = 0; i < kWidth * kHeight * 4; ++i)
            worst = std::max(worst, std::abs(int(ours.GetBits()[i]) - int(theirs.GetBits()[i])));
        EXPECT_LE(worst, 1);
    }
}

TEST(Gui2dSurface, BlendEndsAndTheHalfAlphaCase) {
    Bitmap source(1, 1), green(1, 1);
    SetPixel(source, 0, 0, 128, 0, 0, 128); // (R,G,B,A) = (0,0,128,128)
    SetPixel(green, 0, 0, 0, 255, 0, 255);
    DeviceContext from(&source), to(&green);

    // Constant alpha 0 leaves the destination.
    ASSERT_TRUE(AlphaBlend(to, 0, 0, 1, 1, from, 0, 0, 1, 1, BlendFunction{0, true}));
    EXPECT_EQ(0, std::memcmp(green.PixelAt(0, 0), "\x00\xff\x00\xff", 4));

    ASSERT_TRUE(AlphaBlend(to, 0, 0, 1, 1, from, 0, 0, 1, 1, BlendFunction{255, true}));
    const uint8_t* p = green.PixelAt(0, 0);
    EXPECT_NEAR(p[2], 0, 1);   // R
    EXPECT_NEAR(p[1], 127, 1); // G
    EXPECT_NEAR(p[0], 128, 1); // B
    EXPECT_NEAR(p[3], 255, 1); // A

    // Without per-pixel alpha only the constant weighs.
    SetPixel(green, 0, 0, 0, 255, 0, 255);
    ASSERT_TRUE(AlphaBlend(to, 0, 0, 1, 1, from, 0, 0, 1, 1, BlendFunction{255, false}));
    EXPECT_EQ(0, std::memcmp(green.PixelAt(0, 0), source.PixelAt(0, 0), 4));
}

TEST(Gui2dSurface, BlitsClipToBothBitmapsAndTheClipRect) {
    Bitmap source(4, 4), target(6, 6);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x)
            SetPixel(source, x, y, uint8_t(10 * y + x), 0, 0, 255);
    DeviceContext from(&source), to(&target);
    // Half outside on the top left: the visible part comes from the source's offset.
    ASSERT_TRUE(BitBlt(to, -2, -1, 4, 4, from, 0, 0));
    EXPECT_EQ(target.PixelAt(0, 0)[0], 12); // source (2,1)
    EXPECT_EQ(target.PixelAt(1, 2)[0], 33);
    EXPECT_EQ(target.PixelAt(2, 0)[3], 0);  // untouched

    Bitmap clipped(6, 6);
    DeviceContext clippedDc(&clipped);
    const Rect clip{1, 1, 3, 3};
    clippedDc.SetClipRect(&clip);
    ASSERT_TRUE(AlphaBlend(clippedDc, 0, 0, 4, 4, from, 0, 0, 4, 4, BlendFunction{255, true}));
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 6; ++x) {
            const bool inside = x >= 1 && x < 3 && y >= 1 && y < 3;
            EXPECT_EQ(clipped.PixelAt(x, y)[3], inside ? 255 : 0) << x << "," << y;
        }
    EXPECT_EQ(clipped.PixelAt(2, 2)[0], 22);
}

TEST(Gui2dSurface, MissingOrEmptySurfacesDrawNothing) {
    Bitmap target(2, 2), empty;
    DeviceContext to(&target), none, fromEmpty(&empty);
    const BlendFunction blend{255, true};
    EXPECT_FALSE(BitBlt(to, 0, 0, 2, 2, none, 0, 0));
    EXPECT_FALSE(BitBlt(none, 0, 0, 2, 2, to, 0, 0));
    EXPECT_FALSE(AlphaBlend(to, 0, 0, 2, 2, fromEmpty, 0, 0, 2, 2, blend));
    EXPECT_FALSE(AlphaBlend(to, 0, 0, 0, 2, to, 0, 0, 0, 2, blend));
    EXPECT_FALSE(AlphaBlend(to, 0, 0, 2, 2, to, 1, 1, 2, 2, blend)); // source rectangle leaves the source
    EXPECT_FALSE(FillRect(none, Rect{0, 0, 1, 1}, Brush::Solid(1, 2, 3)));
    EXPECT_FALSE(Bitmap(0, 5).GetBits());
    EXPECT_TRUE(Bitmap(-1, 5).IsEmpty());
    EXPECT_TRUE(Bitmap(kMaxBitmapSide + 1, 1).IsEmpty());
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(target.GetBits()[i], 0);
}

TEST(Gui2dSurface, StretchedBlendPicksNearestPixels) {
    Bitmap source(2, 1), target(4, 2);
    SetPixel(source, 0, 0, 10, 0, 0, 255);
    SetPixel(source, 1, 0, 20, 0, 0, 255);
    DeviceContext from(&source), to(&target);
    ASSERT_TRUE(AlphaBlend(to, 0, 0, 4, 2, from, 0, 0, 2, 1, BlendFunction{255, true}));
    const uint8_t expected[] = {10, 10, 20, 20};
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 4; ++x)
            EXPECT_EQ(target.PixelAt(x, y)[0], expected[x]);
}

TEST(Gui2dSurface, PatternBrushTilesFromTheOrigin) {
    Bitmap pattern(2, 2);
    SetPixel(pattern, 0, 0, 1, 0, 0, 11);
    SetPixel(pattern, 1, 0, 2, 0, 0, 12);
    SetPixel(pattern, 0, 1, 3, 0, 0, 13);
    SetPixel(pattern, 1, 1, 4, 0, 0, 14);
    const Brush brush = Brush::Pattern(pattern);
    Bitmap target(5, 3);
    DeviceContext to(&target);
    ASSERT_TRUE(FillRect(to, Rect{1, 0, 5, 3}, brush));
    EXPECT_EQ(target.PixelAt(0, 0)[0], 0); // outside the rectangle
    EXPECT_EQ(target.PixelAt(1, 0)[0], 2); // tiles keep the bitmap's grid
    EXPECT_EQ(target.PixelAt(4, 2)[0], 1);
    EXPECT_EQ(target.PixelAt(3, 1)[3], 14);

    ASSERT_TRUE(FillRect(to, Rect{0, 0, 5, 3}, Brush::Solid(9, 8, 7)));
    EXPECT_EQ(0, std::memcmp(target.PixelAt(2, 2), "\x07\x08\x09\xff", 4));
}

} // namespace
