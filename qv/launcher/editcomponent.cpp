#include "qv/launcher/editcomponent.h"

#include "qv/launcher/font.h"
#include "qv/launcher/surface.h"
#include "qv/launcher/widget.h"

namespace qv::launcher {

namespace Gui = Platform::Gui2d;

EditComponent::EditComponent(Component* parent, const char16_t* placeholder, bool password, Font* font,
                             IOnEditListener* listener, int32_t x, int32_t y, int32_t width, int32_t height)
    : Component(u"editbox", parent), myPassword(password), myPlaceholder(placeholder ? placeholder : u""),
      myFont(font)
{
    myX = x;
    myY = y;
    myWidth = width;
    myHeight = height;
    ApplyBounds();
    Create(Gui::kEditClassName, Gui::Style::TabStop | Gui::Style::EditAutoHScroll, false);
    if (myFont)
        myHeight = myFont->GetHeight();
    ApplyBounds();
    SetText(myPlaceholder.GetBuffer());
    myListener = listener;
}

EditComponent::~EditComponent()
{
    delete myBackgroundBrush;
    delete myBackground;
}

void EditComponent::SetText(const char16_t* text)
{
    if (!text)
        text = u"";
    if (myPassword) {
        const bool placeholder = myPlaceholder == qv::common::Str16(text);
        Gui::SendMessage(myWindow, Gui::Msg::EditSetPasswordChar, placeholder ? 0 : kPasswordCharacter, 0);
    }
    if (myFont)
        Gui::SendMessage(myWindow, Gui::Msg::SetFont, reinterpret_cast<uint64_t>(myFont->GetPlatformFont()), 1);
    Gui::SetWindowText(myWindow, text);
}

qv::common::Str16 EditComponent::GetText() const
{
    return qv::common::Str16(Gui::GetWindowText(myWindow).c_str());
}

void EditComponent::SetBackground(Widget* image, int32_t x, int32_t y)
{
    delete myBackgroundBrush;
    myBackgroundBrush = nullptr;
    delete myBackground;
    myBackground = new Surface(myWidth, myHeight);
    if (image) {
        const Rect saved = image->GetRect();
        image->SetPosition(-x, -y);
        image->Draw(*myBackground);
        image->SetRect(saved);
    }
    myBackgroundBrush = new Gui::Brush(Gui::Brush::Pattern(myBackground->GetBitmap()));
}

void EditComponent::OnSetFocus()
{
    Gui::SendMessage(myWindow, Gui::Msg::EditSetSel, 0, -1);
    if (GetText() == myPlaceholder)
        SetText(u"");
}

void EditComponent::OnKillFocus()
{
    if (GetText().IsEmpty())
        SetText(myPlaceholder.GetBuffer());
}

void EditComponent::OnChange()
{
    if (myListener)
        myListener->OnEdit(this);
    Gui::InvalidateRect(myWindow, nullptr, false);
}

} // namespace qv::launcher
