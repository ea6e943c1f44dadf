#include "platform/gui2d/font.h"

#include "platform/gui2d/gui2dtest.h"

#include <gtest/gtest.h>

namespace {

using namespace Platform::Gui2d;
using Gui2dTest::Logged;

class Gui2dFont : public ::testing::Test {
protected:
    void SetUp() override {
        Gui2dTest::Logs().clear();
        SetLogCallback(&Gui2dTest::CaptureLog, nullptr);
    }
    void TearDown() override { SetLogCallback(nullptr, nullptr); }
};

TEST_F(Gui2dFont, CellHeightIsTheAskedSizeForEveryFace) {
    struct Case {
        const char* face;
        const char* family;
        int32_t size;
    } cases[] = {
        {"Arial", "Liberation Sans", 14}, {"Arial", "Liberation Sans", 20}, {"Calibri", "Carlito", 13},
        {"Calibri", "Carlito", 16},       {"Verdana", "DejaVu Sans", 13},   {"Verdana", "DejaVu Sans", 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.face) + " " + std::to_string(c.size));
        auto font = Font::Create(FontRequest{c.face, c.size, 500});
        ASSERT_TRUE(font);
        EXPECT_EQ(font->GetFamilyName(), c.family);
        EXPECT_FALSE(font->IsFallback());
        const TextMetrics metrics = font->GetMetrics();
        EXPECT_EQ(metrics.height, c.size);
        EXPECT_EQ(metrics.ascent + metrics.descent, c.size);
        EXPECT_GT(metrics.ascent, c.size / 2);
        EXPECT_GT(metrics.averageCharWidth, 0);
    }
    EXPECT_FALSE(Logged(LogLevel::Warn, "no face"));
}

TEST_F(Gui2dFont, WeightPicksTheBoldFace) {
    struct Case {
        const char* face;
        int32_t weight;
        bool bold;
    } cases[] = {
        {"Verdana", 700, true}, {"Verdana", 600, true}, {"Verdana", 599, false}, {"Arial", 500, false},
        {"Arial", 700, true},   {"Calibri Bold", 400, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.face) + " " + std::to_string(c.weight));
        auto font = Font::Create(FontRequest{c.face, 13, c.weight});
        ASSERT_TRUE(font);
        EXPECT_EQ(font->GetStyleName().find("Bold") != std::string::npos, c.bold) << font->GetStyleName();
    }
}

TEST_F(Gui2dFont, ExtentsAreSumsOfAdvancesAndEmptyTextIsZero) {
    auto font = Font::Create(FontRequest{"Arial", 14, 400});
    ASSERT_TRUE(font);
    EXPECT_EQ(font->GetTextExtent(u"", 0).x, 0);
    EXPECT_EQ(font->GetTextExtent(u"", 0).y, 14);
    const int32_t a = font->GetTextExtent(u"Wi", 2).x, b = font->GetTextExtent(u"ll", 2).x;
    EXPECT_GT(a, 0);
    EXPECT_EQ(font->GetTextExtent(u"Will", 4).x, a + b); // no kerning
    DeviceContext noFont;
    EXPECT_EQ(GetTextExtent(noFont, u"abc", 3).x, 0);
    TextMetrics metrics;
    EXPECT_FALSE(GetTextMetrics(noFont, &metrics));
}

TEST_F(Gui2dFont, MissingFaceFallsBackAndSaysSo) {
    auto font = Font::Create(FontRequest{"No Such Face At All", 12, 400});
    ASSERT_TRUE(font);
    EXPECT_TRUE(font->IsFallback());
    EXPECT_EQ(font->GetFamilyName(), "DejaVu Sans");
    EXPECT_EQ(font->GetMetrics().height, 12);
    EXPECT_TRUE(Logged(LogLevel::Warn, "No Such Face At All"));
}

TEST_F(Gui2dFont, TextOutDrawsWhiteCoverageUnderTheAlignment) {
    auto font = Font::Create(FontRequest{"Verdana", 13, 700});
    ASSERT_TRUE(font);
    const std::u16string text = u"Launch";
    const int32_t width = font->GetTextExtent(text.data(), text.size()).x;
    Bitmap left(80, 20), centered(80, 20);
    DeviceContext dc(&left);
    dc.SelectFont(font.get());
    dc.SetTextColor(MakeColor(255, 255, 255));
    dc.SetBackgroundMode(BackgroundMode::Transparent);
    ASSERT_TRUE(TextOut(dc, 40 - width / 2, 2, text.data(), text.size()));
    DeviceContext dc2(&centered);
    dc2.SelectFont(font.get());
    dc2.SetTextColor(MakeColor(255, 255, 255));
    dc2.SetBackgroundMode(BackgroundMode::Transparent);
    dc2.SetTextAlign(TextAlign::Center);
    ASSERT_TRUE(TextOut(dc2, 40, 2, text.data(), text.size()));
    int covered = 0, full = 0;
    for (int32_t y = 0; y < 20; ++y)
        for (int32_t x = 0; x < 80; ++x) {
            const uint8_t* p = left.PixelAt(x, y);
            ASSERT_EQ(p[0], p[1]);
            ASSERT_EQ(p[1], p[2]);
            ASSERT_EQ(p[3], 0); // alpha bytes stay
            covered += p[0] > 0;
            full += p[0] == 255;
            ASSERT_EQ(std::memcmp(p, centered.PixelAt(x, y), 4), 0) << x << "," << y;
        }
    EXPECT_GT(covered, 40);
    EXPECT_GT(full, 10);
    // Nothing outside the cell.
    for (int32_t x = 0; x < 80; ++x)
        EXPECT_EQ(left.PixelAt(x, 2 + 13)[0] + left.PixelAt(x, 19)[0], 0);
}

TEST_F(Gui2dFont, UnderlineAndStrikeOutAreRulesAcrossTheText) {
    FontRequest plain{"Arial", 16, 400};
    FontRequest ruled = plain;
    ruled.underline = true;
    ruled.strikeOut = true;
    auto a = Font::Create(plain), b = Font::Create(ruled);
    ASSERT_TRUE(a && b);
    Bitmap pa(60, 20), pb(60, 20);
    for (auto [font, bitmap] : {std::pair{a.get(), &pa}, std::pair{b.get(), &pb}}) {
        DeviceContext dc(bitmap);
        dc.SelectFont(font);
        dc.SetTextColor(MakeColor(255, 255, 255));
        dc.SetBackgroundMode(BackgroundMode::Transparent);
        TextOut(dc, 0, 0, u"_ _", 3);
    }
    // Rows fully covered across the middle space only with the rules.
    const int32_t spaceX = a->GetTextExtent(u"_ ", 2).x - 2;
    int ruledRows = 0, plainRows = 0;
    for (int32_t y = 0; y < 20; ++y) {
        ruledRows += pb.PixelAt(spaceX, y)[0] == 255;
        plainRows += pa.PixelAt(spaceX, y)[0] == 255;
    }
    EXPECT_EQ(plainRows, 0);
    EXPECT_GE(ruledRows, 2);
}

TEST_F(Gui2dFont, FaceTableServesThePagesNames) {
    EXPECT_EQ(MapFaceName("Arial", 0), "Liberation Sans");
    EXPECT_EQ(MapFaceName("verdana", 0), "DejaVu Sans");
    EXPECT_EQ(MapFaceName("Calibri Bold", 0), "Carlito");
    EXPECT_EQ(MapFaceName("Arial Unicode MS", 130), "Noto Sans CJK KR");
    EXPECT_EQ(MapFaceName("Arial Unicode MS", 136), "Noto Sans CJK TC");
    EXPECT_EQ(MapFaceName("Tahoma", 0), "Tahoma");
}

} // namespace
