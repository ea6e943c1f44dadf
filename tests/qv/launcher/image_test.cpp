#include <gtest/gtest.h>

#include "launchertest.h"
#include "qv/launcher/image.h"
#include "qv/launcher/surface.h"

using LauncherTest::Picture;
using LauncherTest::PixelAt;
using qv::launcher::Image;
using qv::launcher::Rect;
using qv::launcher::ResolveImagePath;
using qv::launcher::Surface;

namespace {

constexpr uint32_t kRed = 0xFFFF0000u;   // B, G, R, A little-endian word: A R G B
constexpr uint32_t kGreen = 0xFF00FF00u;
constexpr uint32_t kBlack = 0xFF000000u;

class ImageTest : public LauncherTest::LauncherFixture {};

TEST_F(ImageTest, ResolvesProductFolderThenDefaultFolder)
{
    WritePicture("data/42/a.png", Picture{2, 2, kRed});
    WritePicture("data/default/a.png", Picture{2, 2, kRed});
    WritePicture("data/0/b.png", Picture{2, 2, kRed});
    WritePicture("data/default/b.png", Picture{2, 2, kRed});
    EXPECT_STREQ(ResolveImagePath("a.png", 42).GetBuffer(), "data\\42\\a.png");
    EXPECT_STREQ(ResolveImagePath("a.png", 7).GetBuffer(), "data\\default\\a.png");
    // Product id 0 never looks at a product folder, not even one named 0.
    EXPECT_STREQ(ResolveImagePath("b.png", 0).GetBuffer(), "data\\default\\b.png");
    EXPECT_TRUE(script.shown.empty());

    script.answers.push_back(Platform::Gui2d::BoxAnswer::Ok);
    EXPECT_STREQ(ResolveImagePath("pages\\missing.png", 42).GetBuffer(), "data\\default\\pages\\missing.png");
    ASSERT_EQ(script.shown.size(), 1u);
    EXPECT_EQ(script.shown[0].caption, u"Cannot find image");
    EXPECT_EQ(script.shown[0].text, u"data\\default\\pages\\missing.png");
}

TEST_F(ImageTest, CacheSharesDecodedBitmapsAndKeepsFailures)
{
    WritePicture("data/default/shared.png", Picture{3, 2, kRed});
    WriteFile("data/default/broken.png", "not a png");
    const char* path = "data\\default\\shared.png";
    const int before = Image::GetCacheCount();
    {
        auto* first = new Image(path, false);
        Image second(path, true);
        ASSERT_TRUE(first->IsLoaded());
        EXPECT_EQ(second.GetRect(), (Rect{0, 0, 3, 2}));
        const Image::ImageCache* entry = Image::FindCacheEntry(path);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->myUseCount, 2);
        delete first;
        EXPECT_EQ(entry->myUseCount, 1);
        Surface surface(4, 4);
        second.Draw(surface);
        EXPECT_EQ(PixelAt(surface.GetBitmap(), 2, 1), kRed);
    }
    EXPECT_EQ(Image::FindCacheEntry(path), nullptr);

    Image broken("data\\default\\broken.png", false);
    EXPECT_FALSE(broken.IsLoaded());
    EXPECT_EQ(broken.GetWidth(), -1);
    const Image::ImageCache* failed = Image::FindCacheEntry("data\\default\\broken.png");
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->myBitmap, nullptr);
    // Fixing the file changes nothing for this process: the failure is remembered.
    WritePicture("data/default/broken.png", Picture{1, 1, kRed});
    Image again("data\\default\\broken.png", false);
    EXPECT_FALSE(again.IsLoaded());
    EXPECT_EQ(Image::GetCacheCount(), before + 1);
}

TEST_F(ImageTest, NegativePositionsClipAndTilesCutTheLastOne)
{
    WritePicture("data/default/col.png", Picture{20, 2, kRed, kGreen});
    Image image("data\\default\\col.png", false);
    Surface surface(30, 4);
    image.SetPosition(-10, 0);
    image.Draw(surface);
    EXPECT_EQ(PixelAt(surface.GetBitmap(), 0, 0), kRed);   // column 10 of the bitmap
    EXPECT_EQ(PixelAt(surface.GetBitmap(), 9, 0), kRed);
    EXPECT_EQ(PixelAt(surface.GetBitmap(), 10, 0), 0u);

    WritePicture("data/default/tile.png", Picture{10, 1, kRed, kGreen});
    Image tile("data\\default\\tile.png", false);
    Surface row(30, 1);
    tile.SetPosition(0, 0);
    tile.DrawTiled(row, 25, 0);
    for (int x : {0, 10, 20})
        EXPECT_EQ(PixelAt(row.GetBitmap(), x, 0), kGreen) << x;
    EXPECT_EQ(PixelAt(row.GetBitmap(), 24, 0), kRed);
    EXPECT_EQ(PixelAt(row.GetBitmap(), 25, 0), 0u);
    EXPECT_EQ(tile.GetRect(), (Rect{0, 0, 10, 1}));
}

TEST_F(ImageTest, AlphaOptionBlendsAndPlainImagesIgnoreFades)
{
    WritePicture("data/default/white.png", Picture{2, 2, 0xFFFFFFFFu});
    for (bool alpha : {false, true}) {
        SCOPED_TRACE(alpha);
        Image image("data\\default\\white.png", alpha);
        Surface surface(2, 2);
        Platform::Gui2d::FillPixels(surface.GetDC(), Platform::Gui2d::Rect{0, 0, 2, 2}, kBlack);
        image.SetAlpha(0.5f);
        image.Draw(surface);
        const uint32_t pixel = PixelAt(surface.GetBitmap(), 0, 0);
        if (alpha)
            EXPECT_NEAR(int(pixel & 0xFF), 127, 1);
        else
            EXPECT_EQ(pixel, 0xFFFFFFFFu);
    }
}

} // namespace
