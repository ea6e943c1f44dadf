#include "qv/launcher/widgetcontainer.h"

namespace qv::launcher {

WidgetContainer::~WidgetContainer()
{
    DeleteChildren();
}

void WidgetContainer::SetAlpha(float alpha)
{
    for (PositionedWidget& child : myChildren)
        child.myWidget->SetAlpha(alpha);
    Widget::SetAlpha(alpha);
}

bool WidgetContainer::FadeIn(float target, float step)
{
    for (PositionedWidget& child : myChildren)
        child.myWidget->FadeIn(target, step);
    return true;
}

bool WidgetContainer::FadeOut(float target, float step)
{
    for (PositionedWidget& child : myChildren)
        child.myWidget->FadeOut(target, step);
    return true;
}

void WidgetContainer::SetVisible(bool visible)
{
    for (PositionedWidget& child : myChildren)
        child.myWidget->SetVisible(visible);
    Widget::SetVisible(visible);
}

void WidgetContainer::DeliverClick(int index)
{
    PositionedWidget& child = myChildren[index];
    if (child.myCallback && child.myWidget->WasClicked()) {
        child.myWidget->ClearClicked();
        child.myCallback->OnClick(child.myWidget, index);
    }
}

void WidgetContainer::DrawContent(Surface& surface)
{
    for (int i = 0; i < myChildren.Count(); ++i) {
        myChildren[i].myWidget->Draw(surface);
        DeliverClick(i);
    }
}

void WidgetContainer::DrawContentTiled(Surface& surface, int32_t width, int32_t height)
{
    for (int i = 0; i < myChildren.Count(); ++i) {
        myChildren[i].myWidget->DrawTiled(surface, width, height);
        DeliverClick(i);
    }
}

void WidgetContainer::DispatchClicks()
{
    for (int i = 0; i < myChildren.Count(); ++i)
        DeliverClick(i);
}

bool WidgetContainer::OnMouseMove(int32_t x, int32_t y)
{
    if (!RoutesMouse())
        return false;
    int handler = -1;
    for (int i = myChildren.Count() - 1; i >= 0; --i) {
        if (myChildren[i].myWidget->OnMouseMove(x, y)) {
            handler = i;
            break;
        }
    }
    // Only the child that took the move stays hovered.
    for (int i = 0; i < myChildren.Count(); ++i) {
        if (i == handler)
            continue;
        Widget* child = myChildren[i].myWidget;
        child->OnMouseMove(child->GetAbsoluteRect().x - 1, 0);
    }
    return handler >= 0;
}

bool WidgetContainer::OnMouseDown(int32_t x, int32_t y)
{
    if (!RoutesMouse())
        return false;
    for (int i = myChildren.Count() - 1; i >= 0; --i)
        if (myChildren[i].myWidget->OnMouseDown(x, y))
            return true;
    return false;
}

bool WidgetContainer::OnMouseUp(int32_t x, int32_t y)
{
    if (!RoutesMouse())
        return false;
    for (int i = myChildren.Count() - 1; i >= 0; --i)
        if (myChildren[i].myWidget->OnMouseUp(x, y))
            return true;
    return false;
}

bool WidgetContainer::OnMouseWheel(int32_t delta)
{
    if (!RoutesMouse())
        return false;
    for (int i = myChildren.Count() - 1; i >= 0; --i)
        if (myChildren[i].myWidget->OnMouseWheel(delta))
            return true;
    return false;
}

bool WidgetContainer::WasClicked() const
{
    for (const PositionedWidget& child : myChildren)
        if (child.myWidget->WasClicked())
            return true;
    return false;
}

void WidgetContainer::ClearClicked()
{
    for (PositionedWidget& child : myChildren)
        child.myWidget->ClearClicked();
    Widget::ClearClicked();
}

void WidgetContainer::Disable()
{
    for (PositionedWidget& child : myChildren)
        child.myWidget->Disable();
    Widget::Disable();
}

void WidgetContainer::Enable()
{
    for (PositionedWidget& child : myChildren)
        child.myWidget->Enable();
    Widget::Enable();
}

void WidgetContainer::DeleteChildren()
{
    myDirty = true;
    for (PositionedWidget& child : myChildren)
        delete child.myWidget;
    myChildren.RemoveAll();
}

void WidgetContainer::Add(Widget* widget, int32_t x, int32_t y, ClickCallback* callback)
{
    myDirty = true;
    widget->SetPosition(x, y);
    widget->SetParent(this);
    myChildren.Add(PositionedWidget{widget, callback});
}

void WidgetContainer::RemoveAt(int index)
{
    myDirty = true;
    myChildren[index].myWidget->ClearParent();
    myChildren.RemoveAtIndex(index);
}

int32_t WidgetContainer::ContentHeight()
{
    const int32_t top = GetAbsoluteRect().y;
    int32_t most = 0;
    for (PositionedWidget& child : myChildren) {
        const Rect r = child.myWidget->GetAbsoluteRect();
        const int32_t bottom = r.y + child.myWidget->GetHeight() - top;
        if (bottom > most)
            most = bottom;
    }
    return most;
}

} // namespace qv::launcher
