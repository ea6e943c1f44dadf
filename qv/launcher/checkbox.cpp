#include "qv/launcher/checkbox.h"

#include "qv/launcher/button.h"
#include "qv/launcher/image.h"

namespace qv::launcher {

CheckBox::CheckBox()
{
    Build(ResolveImagePath("pages\\common\\checkbox-unchecked.but").GetBuffer(),
          ResolveImagePath("pages\\common\\checkbox-checked.but").GetBuffer());
}

CheckBox::CheckBox(const char* uncheckedPath, const char* checkedPath)
{
    Build(uncheckedPath, checkedPath);
}

void CheckBox::Build(const char* uncheckedPath, const char* checkedPath)
{
    myInteractive = true;
    myUnchecked = LoadButton(uncheckedPath);
    myChecked = LoadButton(checkedPath);
    myUnchecked->SetParent(this);
    myChecked->SetParent(this);
    myChecked->Widget::SetVisible(false);
    myCurrent = myUnchecked;
    const Rect r = myUnchecked->GetRect();
    SetRect(Rect{0, 0, r.width, r.height});
}

CheckBox::~CheckBox()
{
    delete myUnchecked;
    delete myChecked;
}

void CheckBox::ToggleFromLabel()
{
    myCurrent->Widget::SetVisible(false);
    myCurrent = myCurrent == myChecked ? myUnchecked : myChecked;
    if (myVisible)
        myCurrent->Widget::SetVisible(true);
}

void CheckBox::SetVisible(bool visible)
{
    myChecked->SetVisible(visible && IsChecked());
    myUnchecked->SetVisible(visible && !IsChecked());
    Widget::SetVisible(visible);
}

void CheckBox::DrawContent(Surface& surface)
{
    myCurrent->SetAlpha(GetEffectiveAlpha());
    myCurrent->Draw(surface);
}

void CheckBox::DrawContentTiled(Surface& surface, int32_t, int32_t)
{
    DrawContent(surface);
}

bool CheckBox::OnMouseMove(int32_t x, int32_t y)
{
    return myCurrent->OnMouseMove(x, y);
}

bool CheckBox::OnMouseDown(int32_t x, int32_t y)
{
    return myCurrent->OnMouseDown(x, y);
}

bool CheckBox::OnMouseUp(int32_t x, int32_t y)
{
    Button* button = myCurrent;
    const bool handled = button->OnMouseUp(x, y);
    if (button->WasClicked() && !myDisabled) {
        myClicked = true;
        button->ClearClicked();
        if (myToggles) {
            button->SetVisible(false);
            myCurrent = button == myChecked ? myUnchecked : myChecked;
            myCurrent->SetVisible(true);
        }
    }
    return handled;
}

} // namespace qv::launcher
