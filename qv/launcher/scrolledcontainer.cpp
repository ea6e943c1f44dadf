#include "qv/launcher/scrolledcontainer.h"

#include <algorithm>

#include "qv/launcher/image.h"
#include "qv/launcher/surface.h"

namespace qv::launcher {

namespace Gui = Platform::Gui2d;

ScrolledContainer::ScrolledContainer()
    : myTrackTop(new Image(ResolveImagePath("scroll\\tos-scrollbar-track-top.png").GetBuffer(), true)),
      myTrackMiddle(new Image(ResolveImagePath("scroll\\tos-scrollbar-track-middle.png").GetBuffer(), true)),
      myTrackBottom(new Image(ResolveImagePath("scroll\\tos-scrollbar-track-bottom.png").GetBuffer(), true)),
      myThumb(new Image(ResolveImagePath("scroll\\tos-scrollbar-drag-out.png").GetBuffer(), true)),
      myThumbOver(new Image(ResolveImagePath("scroll\\tos-scrollbar-drag-over.png").GetBuffer(), true))
{
}

ScrolledContainer::~ScrolledContainer()
{
    delete myTrackTop;
    delete myTrackMiddle;
    delete myTrackBottom;
    delete myThumb;
    delete myThumbOver;
}

int32_t ScrolledContainer::ThumbTravel() const
{
    return myView.height - myThumb->GetHeight() - 1;
}

void ScrolledContainer::SetScroll(float position)
{
    if (!(position > 0.0f))
        position = 0.0f;
    else if (position > 1.0f)
        position = 1.0f;
    // A view not taller than the thumb has nowhere to scroll.
    if (ThumbTravel() <= 0)
        position = 0.0f;
    myScroll = position;
    myThumbY = myView.y + 1 + int32_t(position * float(std::max(0, ThumbTravel())));
}

void ScrolledContainer::PositionFromThumb()
{
    const int32_t travel = ThumbTravel();
    if (travel <= 0) {
        myScroll = 0.0f;
        return;
    }
    myScroll = std::clamp(float(myThumbY - myView.y - 1) / float(travel), 0.0f, 1.0f);
}

int32_t ScrolledContainer::ScrollOffset()
{
    const int64_t offset = int64_t(float(ContentHeight() - myView.height) * myScroll);
    return offset > 0 ? int32_t(offset) : 0;
}

void ScrolledContainer::SetAlpha(float alpha)
{
    for (Image* image : {myTrackTop, myTrackMiddle, myTrackBottom, myThumb, myThumbOver})
        image->SetAlpha(alpha);
    WidgetContainer::SetAlpha(alpha);
}

bool ScrolledContainer::FadeIn(float target, float step)
{
    WidgetContainer::FadeIn(target, step);
    return Widget::FadeIn(target, step);
}

bool ScrolledContainer::FadeOut(float target, float step)
{
    WidgetContainer::FadeOut(target, step);
    return Widget::FadeOut(target, step);
}

void ScrolledContainer::SetRect(const Rect& rect)
{
    WidgetContainer::SetRect(rect);
    myFull = rect;
    myView = rect;
    myView.width -= kScrollBarGap + myThumb->GetWidth();
    const int32_t right = rect.x + rect.width;
    myTrackX = right - myThumb->GetWidth() / 2 - myTrackTop->GetWidth() / 2;
    myThumbX = right - myThumb->GetWidth();
    SetScroll(0.0f);
}

void ScrolledContainer::Origin(int32_t& x, int32_t& y)
{
    x = 0;
    y = 0;
    if (Blittable* parent = GetParent()) {
        const Rect p = parent->GetAbsoluteRect();
        x = p.x;
        y = p.y;
    }
}

void ScrolledContainer::DrawContent(Surface& surface)
{
    PositionFromThumb();
    const int32_t offset = ScrollOffset();
    int32_t ox, oy;
    Origin(ox, oy);
    Gui::DeviceContext& dc = surface.GetDC();
    const Gui::Rect clip{myView.x + ox, myView.y + oy, myView.x + ox + myView.width, myView.y + oy + myView.height};
    dc.SetClipRect(&clip);
    for (int i = 0; i < myChildren.Count(); ++i) {
        Widget* child = myChildren[i].myWidget;
        if (!child->IsVisible())
            child->SetVisible(true);
        child->Offset(0, -offset);
        child->Draw(surface);
        DeliverClick(i);
        child->Offset(0, offset);
    }
    dc.SetClipRect(nullptr);
    myTrackMiddle->SetPosition(myTrackX + ox, myFull.y + oy);
    myTrackMiddle->DrawTiled(surface, 0, myFull.height);
    myTrackTop->SetPosition(myTrackX + ox, myFull.y + oy);
    myTrackTop->Draw(surface);
    myTrackBottom->SetPosition(myTrackX + ox, myFull.y + myFull.height - myTrackBottom->GetHeight() + oy);
    myTrackBottom->Draw(surface);
    Image* thumb = myThumbHovered ? myThumbOver : myThumb;
    thumb->SetPosition(myThumbX + ox, myThumbY + oy);
    thumb->Draw(surface);
}

void ScrolledContainer::DrawContentTiled(Surface& surface, int32_t, int32_t)
{
    DrawContent(surface);
}

bool ScrolledContainer::OnThumb(int32_t x, int32_t y) const
{
    return myThumbX <= x && x <= myThumbX + myThumb->GetWidth() && myThumbY <= y &&
           y <= myThumbY + myThumb->GetHeight();
}

bool ScrolledContainer::OnMouseDown(int32_t x, int32_t y)
{
    if (!RoutesMouse())
        return false;
    int32_t ox, oy;
    Origin(ox, oy);
    const int32_t rx = x - ox, ry = y - oy;
    if (OnThumb(rx, ry)) {
        myDragging = true;
        myDragOffset = ry - myThumbY;
        return true;
    }
    if (rx >= myView.x + myView.width && rx <= myFull.x + myFull.width && ry >= myFull.y &&
        ry <= myFull.y + myFull.height)
        return true;
    return WidgetContainer::OnMouseDown(x, y + ScrollOffset());
}

bool ScrolledContainer::OnMouseMove(int32_t x, int32_t y)
{
    if (!RoutesMouse())
        return false;
    int32_t ox, oy;
    Origin(ox, oy);
    const int32_t rx = x - ox, ry = y - oy;
    if (myDragging) {
        const int32_t lowest = myView.y + myView.height - myThumb->GetHeight();
        myThumbY = std::max(myView.y + 1, std::min(ry - myDragOffset, lowest));
        RequestRedrawOnce();
        return true;
    }
    const bool over = OnThumb(rx, ry);
    if (over || myThumbHovered)
        RequestRedrawOnce();
    myThumbHovered = over;
    return WidgetContainer::OnMouseMove(x, y + ScrollOffset());
}

bool ScrolledContainer::OnMouseUp(int32_t x, int32_t y)
{
    myDragging = false;
    if (!RoutesMouse())
        return false;
    return WidgetContainer::OnMouseUp(x, y + ScrollOffset());
}

bool ScrolledContainer::OnMouseWheel(int32_t delta)
{
    if (!RoutesMouse())
        return false;
    const int32_t content = ContentHeight();
    if (content <= myView.height)
        return true;
    SetScroll(myScroll + (float(myView.height) / float(content)) * (float(-delta) / 120.0f));
    return true;
}

} // namespace qv::launcher
