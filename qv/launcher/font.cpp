#include "qv/launcher/font.h"

#include <cstring>

#include "platform/gui2d/font.h"
#include "qv/launcher/localization.h"

namespace qv::launcher {

namespace Gui = Platform::Gui2d;

namespace {
Font* gDefaultFont = nullptr;
} // namespace

Font::Font(const char* face, uint32_t flags, int32_t size)
    : Font(face, flags, size, [] {
          static thread_local qv::common::Str8 code;
          GetLanguageCode(code);
          return code.GetBuffer();
      }())
{
}

Font::Font(const char* face, uint32_t flags, int32_t size, const char* languageCode)
    : myFace(face ? face : ""), myFlags(flags), mySize(size)
{
    myWeight = (flags & kBold) ? kWeightBold : kWeightMedium;
    if (languageCode && (std::strcmp(languageCode, "ko") == 0 || std::strcmp(languageCode, "zh") == 0)) {
        myFace = kFallbackFace;
        myCharset = languageCode[0] == 'k' ? kCharsetKorean : kCharsetChinese;
        myFlags &= ~uint32_t(kBold);
        myWeight = kWeightNormal;
    }
    Gui::FontRequest request;
    request.face = myFace.GetBuffer();
    request.height = size;
    request.weight = myWeight;
    request.italic = (myFlags & kItalic) != 0;
    request.underline = (myFlags & kUnderline) != 0;
    request.strikeOut = (myFlags & kStrikeOut) != 0;
    request.charset = myCharset;
    myFont = Gui::Font::Create(request);
}

Font::~Font() = default;

int32_t Font::MeasureWidth(const char16_t* text, int count) const
{
    if (!myFont || !text || count <= 0)
        return 0;
    return myFont->GetTextExtent(text, size_t(count)).x;
}

int32_t Font::GetHeight() const
{
    return myFont ? myFont->GetMetrics().height : 0;
}

void Font::Select(Gui::DeviceContext& dc)
{
    myPrevious = dc.SelectFont(myFont.get());
}

void Font::Restore(Gui::DeviceContext& dc)
{
    dc.SelectFont(myPrevious);
    myPrevious = nullptr;
}

void InstallDefaultFont(Font* font)
{
    gDefaultFont = font;
}

Font* GetDefaultFont()
{
    return gDefaultFont;
}

} // namespace qv::launcher
