#pragma once
// Text drawn by the launcher: rendered once, when set, into a coloured surface with
// per-pixel alpha (premultiplied), then only blended into the page. WrapLabel wraps to
// a width at blanks and line feeds, breaking words wider than the width.

#include <cstdint>
#include <memory>
#include <vector>

#include "qv/common/str.h"
#include "qv/launcher/surface.h"
#include "qv/launcher/widget.h"

namespace qv::launcher {

class CheckBox;
class Font;

class Label : public Widget {
public:
    // colour: red in the low byte, then green, then blue.
    Label(const char16_t* text, Font* font, uint32_t colour);
    ~Label() override;

    // An empty text keeps the previous rendering and size.
    void SetText(const char16_t* text);
    // colour as in the constructor; the text is rendered again.
    void SetColour(uint32_t colour);
    uint32_t GetColour() const { return uint32_t(myRed) | uint32_t(myGreen) << 8 | uint32_t(myBlue) << 16; }
    virtual void Render();
    void DrawContent(Surface& surface) override;
    void DrawContentTiled(Surface& surface, int32_t width, int32_t height) override;
    void OnClick(int32_t x, int32_t y) override;

    void SetTextAlign(uint32_t align) { myAlign = align; }
    void SetLinkedCheckBox(CheckBox* checkBox) { myLinkedCheckBox = checkBox; }
    const qv::common::Str16& GetText() const { return myText; }
    Font* GetFont() const { return myFont; }
    const Surface* GetColourSurface() const { return myColour.get(); }
    const Surface* GetMaskSurface() const { return myMask.get(); }

protected:
    // Both surfaces of width x height, the lines drawn at line index x line height.
    void RenderLines(const std::vector<qv::common::Str16>& lines, int32_t width);

    std::unique_ptr<Surface> myColour;
    std::unique_ptr<Surface> myMask;
    qv::common::Str16 myText;
    uint32_t myAlign = 0;
    Font* myFont;
    uint8_t myRed;
    uint8_t myGreen;
    uint8_t myBlue;
    CheckBox* myLinkedCheckBox = nullptr;
};

class WrapLabel : public Label {
public:
    WrapLabel(int32_t wrapWidth, Font* font, const char16_t* text, uint32_t colour);

    void Render() override;
    // The lines a text wraps into; every line takes at least one character, so a
    // character wider than the width still ends the wrap.
    static std::vector<qv::common::Str16> Wrap(const Font& font, const char16_t* text, int32_t wrapWidth);

    int32_t GetWrapWidth() const { return myWrapWidth; }

private:
    int32_t myWrapWidth;
};

} // namespace qv::launcher
