#include "qv/launcher/button.h"

#include <cstdlib>

#include "qv/common/logger.h"
#include "qv/launcher/animation.h"
#include "qv/launcher/font.h"
#include "qv/launcher/keyvaluefile.h"
#include "qv/launcher/label.h"
#include "qv/launcher/localization.h"

namespace qv::launcher {

using qv::common::Str16;

Button::Button()
{
    myInteractive = true;
}

Button::~Button()
{
    delete myNormal;
    delete myOver;
    delete myOut;
    delete myDown;
    if (myCaption) {
        delete myCaption->myNormal;
        delete myCaption->myDown;
        delete myCaption->myOut;
        delete myCaption->myOver;
        delete myCaption;
    }
}

void Button::SetPicture(Animation*& slot, Animation* picture)
{
    if (slot == picture)
        return;
    if (myCurrent == slot)
        myCurrent = nullptr;
    delete slot;
    slot = picture;
    if (!picture)
        return;
    picture->SetParent(this);
    picture->SetPosition(0, 0);
    if (myWidth < 1)
        myWidth = picture->GetWidth();
    if (myHeight < 1)
        myHeight = picture->GetHeight();
    myDirty = true;
}

void Button::SetNormal(Animation* picture)
{
    SetPicture(myNormal, picture);
}

void Button::SetOver(Animation* picture)
{
    SetPicture(myOver, picture);
}

void Button::SetDown(Animation* picture)
{
    SetPicture(myDown, picture);
}

void Button::SetOut(Animation* picture)
{
    SetPicture(myOut, picture);
}

void Button::Reset()
{
    myCurrent = myNormal;
}

void Button::SetCaption(Caption* caption)
{
    myCaption = caption;
}

int32_t Button::GetWidth() const
{
    return myCurrent ? myCurrent->GetWidth() : 0;
}

int32_t Button::GetHeight() const
{
    return myCurrent ? myCurrent->GetHeight() : 0;
}

void Button::SetCurrent(Animation* picture)
{
    if (myCurrent)
        myCurrent->Park();
    if (picture)
        picture->Restart();
    myCurrent = picture;
}

void Button::SetVisible(bool visible)
{
    if (myCurrent) {
        if (visible && !myVisible)
            myCurrent->Restart();
        else
            myCurrent->Park();
    }
    Widget::SetVisible(visible);
}

Label* Button::GetCurrentCaptionLabel() const
{
    if (!myCaption || myCaption->myHidden)
        return nullptr;
    if (myCurrent && myCurrent == myOver)
        return myCaption->myOver;
    if (myCurrent && myCurrent == myDown)
        return myCaption->myDown;
    if (myCurrent && myCurrent == myOut)
        return myCaption->myOut;
    return myCaption->myNormal;
}

void Button::DrawCaption(Surface& surface)
{
    Label* label = GetCurrentCaptionLabel();
    if (!label || !label->GetFont())
        return;
    const Rect r = GetAbsoluteRect();
    label->SetPosition(r.x + r.width / 2 - label->GetWidth() / 2,
                       r.y + r.height / 2 - label->GetFont()->GetHeight() / 2);
    label->SetAlpha(GetEffectiveAlpha());
    label->Draw(surface);
}

void Button::AfterDraw()
{
    if (myCurrent && myCurrent == myOut && myOut->HasEnded())
        SetCurrent(myNormal);
}

void Button::DrawContent(Surface& surface)
{
    if (myCurrent) {
        myCurrent->SetAlpha(GetEffectiveAlpha());
        myCurrent->Draw(surface);
    }
    DrawCaption(surface);
    AfterDraw();
}

void Button::DrawContentTiled(Surface& surface, int32_t width, int32_t height)
{
    if (myCurrent) {
        myCurrent->SetAlpha(GetEffectiveAlpha());
        myCurrent->DrawTiled(surface, width, height);
    }
    DrawCaption(surface);
    AfterDraw();
}

void Button::OnHover(int32_t, int32_t)
{
    if (myCurrent == myNormal)
        SetCurrent(myOver ? myOver : myNormal);
}

void Button::OnPress(int32_t, int32_t)
{
    if (myDown)
        SetCurrent(myDown);
}

void Button::OnRelease(int32_t, int32_t)
{
    if (myCurrent != myNormal && myNormal)
        SetCurrent(myNormal);
}

void Button::OnMouseOut()
{
    if (myCurrent && myCurrent == myOver)
        SetCurrent(myOut ? myOut : myNormal);
}

Button* LoadButton(const char* path)
{
    Button* button = new Button;
    KeyValueFile file;
    if (!file.Read(path)) {
        QV_LOG(qv::common::LOG_ERROR, "Cannot read button file %s", path ? path : "(null)");
        button->SetRect(Rect{0, 0, 0, 0});
        return button;
    }
    const char* widthText = file.Get("width");
    const char* heightText = file.Get("height");
    int32_t width = widthText ? std::atoi(widthText) : -1;
    int32_t height = heightText ? std::atoi(heightText) : -1;
    button->SetRect(Rect{0, 0, width, height});
    if (const char* normal = file.Get("normal"))
        button->SetNormal(Animation::LoadPicture(normal));
    if (const char* down = file.Get("down"))
        button->SetDown(Animation::LoadPicture(down));
    if (const char* over = file.Get("over"))
        button->SetOver(Animation::LoadPicture(over));
    if (const char* out = file.Get("out"))
        button->SetOut(Animation::LoadPicture(out));
    button->Reset();
    if (Animation* current = button->GetCurrent()) {
        if (width < 1)
            width = current->GetWidth();
        if (height < 1)
            height = current->GetHeight();
    }
    // Without a picture or a size from the file the button has no area.
    button->SetRect(Rect{0, 0, width < 0 ? 0 : width, height < 0 ? 0 : height});
    if (const char* key = file.Get("text")) {
        Font* font = GetDefaultFont();
        if (!font) {
            QV_LOG(qv::common::LOG_ERROR, "Button %s has a caption but no default font is set", path);
            return button;
        }
        Str16 wide;
        for (const char* p = key; *p; ++p)
            wide.AppendChar(char16_t(uint8_t(*p)));
        const char16_t* text = LocalizationParser::GetInstance()->GetText(wide.GetBuffer());
        uint8_t r, g, b;
        auto* caption = new Button::Caption;
        file.GetColour("normaltext", r, g, b);
        caption->myNormal = new Label(text, font, Platform::Gui2d::MakeColor(r, g, b));
        file.GetColour("downtext", r, g, b);
        caption->myDown = new Label(text, font, Platform::Gui2d::MakeColor(r, g, b));
        file.GetColour("outtext", r, g, b);
        caption->myOut = new Label(text, font, Platform::Gui2d::MakeColor(r, g, b));
        file.GetColour("overtext", r, g, b);
        caption->myOver = new Label(text, font, Platform::Gui2d::MakeColor(r, g, b));
        button->SetCaption(caption);
    }
    return button;
}

} // namespace qv::launcher
