#include "qv/launcher/pagehelpers.h"

#include "qv/common/assert.h"
#include "qv/launcher/font.h"
#include "qv/launcher/image.h"
#include "qv/launcher/label.h"
#include "qv/launcher/localization.h"
#include "qv/launcher/page.h"

namespace qv::launcher {

using qv::common::Str16;
using qv::common::Str8;

const char16_t* LocalText(const char16_t* key)
{
    return LocalizationParser::GetInstance()->GetText(key);
}

Str16 LocalText8(const char* key)
{
    Str16 wide;
    for (const char* p = key ? key : ""; *p; ++p)
        wide.AppendChar(char16_t(uint8_t(*p)));
    return Str16(LocalText(wide.GetBuffer()));
}

Image* AddPageImage(WidgetContainer& container, const char* name, int32_t x, int32_t y, bool alpha)
{
    const Str8 path = ResolveImagePath(name);
    Image* image = new Image(path.GetBuffer(), alpha);
    container.Add(image, x, y);
    return image;
}

Button* AddPageButton(WidgetContainer& container, const char* name, int32_t x, int32_t y,
                      WidgetContainer::ClickCallback* callback)
{
    const Str8 path = ResolveImagePath(name);
    Button* button = LoadButton(path.GetBuffer());
    button->SetInteractive(true);
    container.Add(button, x, y, callback);
    return button;
}

Button::Caption* MakePageCaption(const char16_t* key, Font* font, uint32_t normal, uint32_t down, uint32_t out,
                                 uint32_t over)
{
    const char16_t* text = LocalText(key);
    Button::Caption* caption = new Button::Caption;
    caption->myNormal = new Label(text, font, normal);
    caption->myDown = new Label(text, font, down);
    caption->myOut = new Label(text, font, out);
    caption->myOver = new Label(text, font, over);
    return caption;
}

void RequestPageSwitch(Page& page, const char* name)
{
    page.myNextPage = name;
    page.mySwitchHandled = false;
}

void OpeningTween::Step(Page& page, uint32_t now)
{
    if (!myActive)
        return;
    const uint32_t elapsed = now - myStartTick;
    int32_t* bounds[4] = {&page.myX, &page.myY, &page.myWidth, &page.myHeight};
    if (elapsed > myDuration) {
        for (int i = 0; i < 4; ++i)
            *bounds[i] = myTarget[i];
        myActive = false;
        return;
    }
    const float t = float(elapsed) / float(myDuration);
    const float e = 1.0f - (1.0f - t) * (1.0f - t);
    QV_ASSERT(e >= 0.0f && e <= 1.0f);
    for (int i = 0; i < 4; ++i)
        *bounds[i] = int32_t(e * float(myTarget[i]) + (1.0f - e) * float(myStart[i]));
}

void CentreOnPage(Page& page, const Page& previous)
{
    page.myX = previous.myX + previous.myWidth / 2 - page.myWidth / 2;
    page.myY = previous.myY + previous.myHeight / 2 - page.myHeight / 2;
}

} // namespace qv::launcher
