#include "qv/launcher/label.h"

#include "platform/gui2d/font.h"
#include "qv/launcher/checkbox.h"
#include "qv/launcher/font.h"

namespace qv::launcher {

namespace Gui = Platform::Gui2d;
using qv::common::Str16;

Label::Label(const char16_t* text, Font* font, uint32_t colour)
    : myText(text ? text : u""), myFont(font), myRed(uint8_t(colour)), myGreen(uint8_t(colour >> 8)),
      myBlue(uint8_t(colour >> 16))
{
    Label::Render();
}

Label::~Label() = default;

void Label::SetText(const char16_t* text)
{
    myText = text ? text : u"";
    Render();
}

void Label::SetColour(uint32_t colour)
{
    myRed = uint8_t(colour);
    myGreen = uint8_t(colour >> 8);
    myBlue = uint8_t(colour >> 16);
    Render();
}

void Label::RenderLines(const std::vector<Str16>& lines, int32_t width)
{
    const int32_t lineHeight = myFont->GetHeight();
    const int32_t height = int32_t(lines.size()) * lineHeight;
    myColour.reset();
    myMask.reset();
    myColour = std::make_unique<Surface>(width, height);
    myMask = std::make_unique<Surface>(width, height);
    Gui::DeviceContext& mask = myMask->GetDC();
    myFont->Select(mask);
    mask.SetTextAlign(myAlign);
    mask.SetTextColor(Gui::MakeColor(255, 255, 255));
    mask.SetBackgroundMode(Gui::BackgroundMode::Transparent);
    for (size_t i = 0; i < lines.size(); ++i)
        Gui::TextOut(mask, 0, int32_t(i) * lineHeight, lines[i].GetBuffer(), size_t(lines[i].Length()));
    myFont->Restore(mask);
    if (myColour->HasBitmap())
        Gui::FillPixels(myColour->GetDC(), Gui::Rect{0, 0, width, height},
                        uint32_t(myBlue) | uint32_t(myGreen) << 8 | uint32_t(myRed) << 16 | 0xFF000000u);
    AlphaFromBlue(*myMask, *myColour);
    Premultiply(*myColour);
    SetRect(Rect{myX, myY, width, height});
}

void Label::Render()
{
    if (myText.IsEmpty() || !myFont)
        return;
    std::vector<Str16> lines{myText};
    RenderLines(lines, myFont->MeasureWidth(myText.GetBuffer(), myText.Length()));
}

void Label::DrawContent(Surface& surface)
{
    if (!myColour)
        return;
    const Rect r = GetAbsoluteRect();
    BlendSurface(*myColour, surface, r.x, r.y, -1, -1, GetEffectiveAlpha());
}

void Label::DrawContentTiled(Surface& surface, int32_t, int32_t)
{
    DrawContent(surface);
}

void Label::OnClick(int32_t, int32_t)
{
    if (myLinkedCheckBox)
        myLinkedCheckBox->ToggleFromLabel();
}

WrapLabel::WrapLabel(int32_t wrapWidth, Font* font, const char16_t* text, uint32_t colour)
    : Label(nullptr, font, colour), myWrapWidth(wrapWidth)
{
    myText = text ? text : u"";
    WrapLabel::Render();
}

std::vector<Str16> WrapLabel::Wrap(const Font& font, const char16_t* text, int32_t wrapWidth)
{
    std::vector<Str16> lines;
    Str16 line;
    int32_t lineWidth = 0;
    const int n = text ? qv::common::TextLength16(text) : 0;
    int i = 0;
    while (i < n) {
        if (text[i] == u'\n') {
            lines.push_back(line);
            line.Clear();
            lineWidth = 0;
            ++i;
            continue;
        }
        int end = i;
        while (end < n && text[end] != u' ' && text[end] != u'\n')
            ++end;
        if (end < n && text[end] == u' ')
            ++end;
        const int length = end - i;
        const int32_t width = font.MeasureWidth(text + i, length);
        if (lineWidth + width > wrapWidth) {
            if (!line.IsEmpty())
                lines.push_back(line);
            line.Assign(text + i, length);
            lineWidth = width;
            if (width > wrapWidth) {
                // The longest part that fits, found by halving; never less than one
                // character, or a character wider than the line would wrap forever.
                int low = 1;
                int high = length - 1;
                while (low < high) {
                    const int middle = low + (high - low + 1) / 2;
                    if (font.MeasureWidth(text + i, middle) <= wrapWidth)
                        low = middle;
                    else
                        high = middle - 1;
                }
                lines.emplace_back(text + i, low);
                line.Clear();
                lineWidth = 0;
                i += low;
                continue;
            }
        } else {
            line.Append(text + i, length);
            lineWidth += width;
        }
        i = end;
    }
    if (!line.IsEmpty())
        lines.push_back(line);
    return lines;
}

void WrapLabel::Render()
{
    if (myText.IsEmpty() || !myFont)
        return;
    const std::vector<Str16> lines = Wrap(*myFont, myText.GetBuffer(), myWrapWidth);
    if (lines.empty())
        return;
    RenderLines(lines, myWrapWidth);
    RequestRedrawOnce();
}

} // namespace qv::launcher
