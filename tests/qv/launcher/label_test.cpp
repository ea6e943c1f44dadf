#include <gtest/gtest.h>

#include <string>

#include "launchertest.h"
#include "platform/gui2d/font.h"
#include "qv/launcher/font.h"
#include "qv/launcher/label.h"

using qv::common::Str16;
using qv::launcher::Font;
using qv::launcher::Label;
using qv::launcher::WrapLabel;

namespace {

class LabelTest : public LauncherTest::LauncherFixture {
protected:
    Font font{"Arial", 0, 14, "en"};
};

std::vector<std::u16string> WrappedLines(const Font& font, const char16_t* text, int32_t width)
{
    std::vector<std::u16string> out;
    for (const Str16& line : WrapLabel::Wrap(font, text, width))
        out.emplace_back(line.GetBuffer());
    return out;
}

TEST_F(LabelTest, ColourSurfaceIsTheMaskPremultiplied)
{
    Label label(u"Wg", &font, Platform::Gui2d::MakeColor(200, 100, 50));
    const qv::launcher::Surface* colour = label.GetColourSurface();
    const qv::launcher::Surface* mask = label.GetMaskSurface();
    ASSERT_NE(colour, nullptr);
    EXPECT_EQ(label.GetHeight(), font.GetHeight());
    EXPECT_EQ(label.GetWidth(), font.MeasureWidth(u"Wg", 2));
    int partial = 0;
    for (size_t i = 0; i < colour->GetPixelCount(); ++i) {
        const uint8_t* p = colour->GetPixels() + i * 4;
        const uint32_t c = mask->GetPixels()[i * 4];
        ASSERT_EQ(p[3], c);
        ASSERT_EQ(p[0], 50 * c / 255);
        ASSERT_EQ(p[1], 100 * c / 255);
        ASSERT_EQ(p[2], 200 * c / 255);
        partial += c > 0 && c < 255;
    }
    EXPECT_GT(partial, 0); // anti-aliased edges

    // An empty text keeps the old rendering.
    const qv::launcher::Surface* before = label.GetColourSurface();
    label.SetText(u"");
    EXPECT_EQ(label.GetColourSurface(), before);
    EXPECT_EQ(label.GetWidth(), font.MeasureWidth(u"Wg", 2));
}

TEST_F(LabelTest, WrapTable)
{
    const int32_t wide = font.MeasureWidth(u"WWWWWWWWWW", 10);
    const int32_t oneW = font.MeasureWidth(u"W", 1);
    struct Case {
        const char16_t* text;
        int32_t width;
        std::vector<std::u16string> lines;
    };
    const Case cases[] = {
        {u"a\nb", 100, {u"a", u"b"}},
        {u"a\n\nb", 100, {u"a", u"", u"b"}},
        {u"x", 100, {u"x"}},
        {u"one two x", 1000, {u"one two x"}},
        {u"WWWWWWWWWW", wide / 2 + 1, {u"WWWWW", u"WWWWW"}},
        // A character wider than the line still takes a line of its own.
        {u"WW", oneW - 1, {u"W", u"W"}},
        {u"a WWWWWWWWWW b", wide / 2 + 1, {u"a ", u"WWWWW", u"WWWWW", u" b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
        EXPECT_EQ(WrappedLines(font, c.text, c.width), c.lines);
    }
}

TEST_F(LabelTest, WrapLabelSizeAndRedraw)
{
    WrapLabel label(100, &font, u"a\n\nb", 0);
    EXPECT_EQ(label.GetWidth(), 100);
    EXPECT_EQ(label.GetHeight(), 3 * font.GetHeight());
    EXPECT_EQ(redraw.Get(), 1); // shown at the next frame
    qv::launcher::Surface surface(120, 60);
    label.Draw(surface);
    EXPECT_EQ(redraw.Get(), 0);

    WrapLabel narrow(1, &font, u"WW", 0);
    EXPECT_EQ(narrow.GetHeight(), 2 * font.GetHeight());
}

TEST_F(LabelTest, KoreanAndChineseUseTheFallbackFaceAtNormalWeight)
{
    struct Case {
        const char* language;
        uint32_t flags;
        const char* face;
        int32_t weight;
        uint8_t charset;
        uint32_t flagsAfter;
    };
    const Case cases[] = {
        {"en", Font::kBold, "Verdana", 700, 0, Font::kBold},
        {"en", 0, "Verdana", 500, 0, 0},
        {"ko", Font::kBold | Font::kItalic, "Arial Unicode MS", 400, 130, Font::kItalic},
        {"zh", Font::kBold, "Arial Unicode MS", 400, 136, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        Font f("Verdana", c.flags, 13, c.language);
        EXPECT_STREQ(f.GetFace().GetBuffer(), c.face);
        EXPECT_EQ(f.GetWeight(), c.weight);
        EXPECT_EQ(f.GetCharset(), c.charset);
        EXPECT_EQ(f.GetFlags(), c.flagsAfter);
        ASSERT_NE(f.GetPlatformFont(), nullptr);
        EXPECT_EQ(f.GetPlatformFont()->GetRequest().weight, c.weight);
    }
}

} // namespace
