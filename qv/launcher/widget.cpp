#include "qv/launcher/widget.h"

#include "qv/launcher/uistate.h"

namespace qv::launcher {

Widget::~Widget()
{
    StopAnimating();
}

bool Widget::OnMouseMove(int32_t x, int32_t y)
{
    if (!TakesMouse())
        return false;
    if (Contains(x, y)) {
        myHovered = true;
        OnHover(x, y);
        return true;
    }
    if (myHovered) {
        myHovered = false;
        OnMouseOut();
    }
    return false;
}

bool Widget::OnMouseDown(int32_t x, int32_t y)
{
    if (!TakesMouse() || !Contains(x, y))
        return false;
    myHovered = true;
    myPressed = true;
    OnPress(x, y);
    return true;
}

bool Widget::OnMouseUp(int32_t x, int32_t y)
{
    if (!TakesMouse())
        return false;
    const bool wasPressed = myPressed;
    if (wasPressed)
        OnRelease(x, y);
    myPressed = false;
    if (!Contains(x, y))
        return false;
    myHovered = true;
    if (wasPressed) {
        myClicked = true;
        OnClick(x, y);
    }
    OnMouseMove(x, y);
    return true;
}

bool Widget::OnMouseWheel(int32_t)
{
    return false;
}

void Widget::SetVisible(bool visible)
{
    if (!visible)
        StopAnimating();
    Blittable::SetVisible(visible);
}

void Widget::EndDraw()
{
    if (myRedrawOnce) {
        myRedrawOnce = false;
        StopAnimating();
    }
}

void Widget::StartAnimating()
{
    if (myAnimating)
        return;
    myAnimating = true;
    if (RedrawCounter* counter = GetRedrawCounter())
        counter->Raise();
}

void Widget::StopAnimating()
{
    if (!myAnimating)
        return;
    myAnimating = false;
    if (RedrawCounter* counter = GetRedrawCounter())
        counter->Lower();
}

void Widget::RequestRedrawOnce()
{
    StartAnimating();
    myRedrawOnce = true;
}

} // namespace qv::launcher
