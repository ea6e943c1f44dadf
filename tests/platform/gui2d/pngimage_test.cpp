#include "platform/gui2d/pngimage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <vector>

namespace {

using namespace Platform::Gui2d;

// 2x1 RGBA: (10,20,30,0) and (200,100,50,128).
const uint8_t kRgba2x1[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52,
    0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0xf4, 0x22, 0x7f,
    0x8a, 0x00, 0x00, 0x00, 0x11, 0x49, 0x44, 0x41, 0x54, 0x78, 0xda, 0x63, 0xe0, 0x12, 0x91, 0x63,
    0x38, 0x91, 0x62, 0xd4, 0x00, 0x00, 0x06, 0xc9, 0x02, 0x1b, 0x4d, 0x33, 0xef, 0x54, 0x00, 0x00,
    0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82,
};
// 2x2 RGB: red, green, blue, (1,2,3).
const uint8_t kRgb2x2[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52,
    0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x08, 0x02, 0x00, 0x00, 0x00, 0xfd, 0xd4, 0x9a,
    0x73, 0x00, 0x00, 0x00, 0x13, 0x49, 0x44, 0x41, 0x54, 0x78, 0xda, 0x63, 0xf8, 0xcf, 0xc0, 0xc0,
    0x00, 0xc2, 0x0c, 0xff, 0x19, 0x99, 0x98, 0x01, 0x19, 0xfe, 0x03, 0x04, 0xcd, 0x6a, 0x9c, 0x4d,
    0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82,
};

// A header that asks for 16384 x 16384 pixels over a few bytes of data.
const uint8_t kHugeHeader[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52,
    0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0x40, 0x00, 0x08, 0x06, 0x00, 0x00, 0x00, 0xa9, 0xc8, 0x10,
    0x84, 0x00, 0x00, 0x00, 0x0c, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0x60, 0xa0, 0x3d, 0x00,
    0x00, 0x00, 0x64, 0x00, 0x01, 0x86, 0x64, 0x3c, 0x35, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e,
    0x44, 0xae, 0x42, 0x60, 0x82,
};

std::vector<uint8_t> Pixel(const Bitmap& bitmap, int32_t x, int32_t y) {
    const uint8_t* p = bitmap.PixelAt(x, y);
    return {p[0], p[1], p[2], p[3]};
}

TEST(Gui2dPng, AlphaImageDecodesPremultipliedBgra) {
    Bitmap bitmap;
    ASSERT_TRUE(DecodePng(kRgba2x1, sizeof kRgba2x1, &bitmap));
    ASSERT_EQ(bitmap.GetWidth(), 2);
    ASSERT_EQ(bitmap.GetHeight(), 1);
    EXPECT_EQ(bitmap.GetBitsPerPixel(), 32);
    EXPECT_EQ(Pixel(bitmap, 0, 0), (std::vector<uint8_t>{0, 0, 0, 0}));
    EXPECT_EQ(Pixel(bitmap, 1, 0), (std::vector<uint8_t>{50 * 128 / 255, 100 * 128 / 255, 200 * 128 / 255, 128}));
}

TEST(Gui2dPng, OpaqueImageGetsFullAlpha) {
    Bitmap bitmap;
    ASSERT_TRUE(DecodePng(kRgb2x2, sizeof kRgb2x2, &bitmap));
    EXPECT_EQ(Pixel(bitmap, 0, 0), (std::vector<uint8_t>{0, 0, 255, 255}));
    EXPECT_EQ(Pixel(bitmap, 1, 0), (std::vector<uint8_t>{0, 255, 0, 255}));
    EXPECT_EQ(Pixel(bitmap, 0, 1), (std::vector<uint8_t>{255, 0, 0, 255}));
    EXPECT_EQ(Pixel(bitmap, 1, 1), (std::vector<uint8_t>{3, 2, 1, 255}));
}

TEST(Gui2dPng, BrokenBytesGiveNoBitmap) {
    std::vector<uint8_t> corrupt(kRgb2x2, kRgb2x2 + sizeof kRgb2x2);
    corrupt[40] ^= 0xFF; // inside the compressed data
    std::vector<uint8_t> badCrc(kRgba2x1, kRgba2x1 + sizeof kRgba2x1);
    badCrc[29] ^= 0x01; // the header chunk's CRC
    struct Case {
        const char* name;
        const uint8_t* data;
        size_t size;
    } cases[] = {
        {"empty", kRgba2x1, 0},
        {"signature only", kRgba2x1, 8},
        {"cut in the header", kRgba2x1, 20},
        {"cut in the data", kRgba2x1, sizeof kRgba2x1 - 20},
        {"corrupt data", corrupt.data(), corrupt.size()},
        {"header CRC", badCrc.data(), badCrc.size()},
        {"too many pixels", kHugeHeader, sizeof kHugeHeader},
        {"not a PNG", reinterpret_cast<const uint8_t*>("GIF89a......"), 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bitmap bitmap(3, 3);
        std::string error;
        EXPECT_FALSE(DecodePng(c.data, c.size, &bitmap, &error));
        EXPECT_TRUE(bitmap.IsEmpty());
        EXPECT_FALSE(error.empty());
    }
}

TEST(Gui2dPng, FilesLoadWithBackslashPathsAndMissingOnesGiveNull) {
    const auto folder = std::filesystem::temp_directory_path() / ("gui2d_png_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder / "pages");
    {
        FILE* f = std::fopen((folder / "pages" / "icon.png").c_str(), "wb");
        ASSERT_TRUE(f);
        std::fwrite(kRgb2x2, 1, sizeof kRgb2x2, f);
        std::fclose(f);
        f = std::fopen((folder / "pages" / "cut.png").c_str(), "wb");
        ASSERT_TRUE(f);
        std::fwrite(kRgb2x2, 1, 30, f);
        std::fclose(f);
    }
    auto bitmap = LoadImageFile(folder.string() + "\\pages\\icon.png");
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->GetWidth(), 2);
    EXPECT_FALSE(LoadImageFile(folder.string() + "/pages/ICON.png")); // no case folding
    EXPECT_FALSE(LoadImageFile(folder.string() + "/pages/cut.png"));
    EXPECT_FALSE(LoadImageFile(folder.string() + "/pages/none.png"));
    std::filesystem::remove_all(folder);
}

} // namespace
