#include "qv/launcher/dropdown.h"

#include <algorithm>

#include "platform/gui2d/windowmanager.h"
#include "qv/launcher/button.h"
#include "qv/launcher/font.h"
#include "qv/launcher/image.h"
#include "qv/launcher/label.h"
#include "qv/launcher/surface.h"

namespace qv::launcher {

namespace Gui = Platform::Gui2d;
using qv::common::Str16;
using qv::common::Str8;

namespace {

// The class name of the next list window: dropbox0, dropbox1, ...
int gNextDropboxNumber = 0;

Image* LoadDropDownImage(const char* name, bool alpha)
{
    return new Image(ResolveImagePath(name).GetBuffer(), alpha);
}

int32_t DropDownImageWidth(const Image* image)
{
    return std::max(0, image->GetWidth());
}

int32_t DropDownImageHeight(const Image* image)
{
    return std::max(0, image->GetHeight());
}

// Draws the left, tiled middle and right images of a row look across width.
void DrawDropDownLook(Surface& surface, Image* const look[3], int32_t x, int32_t y, int32_t width)
{
    const int32_t left = DropDownImageWidth(look[0]);
    const int32_t right = DropDownImageWidth(look[2]);
    look[0]->SetPosition(x, y);
    look[0]->Draw(surface);
    look[1]->SetPosition(x + left, y);
    look[1]->DrawTiled(surface, std::max(0, width - left - right), 0);
    look[2]->SetPosition(x + width - right, y);
    look[2]->Draw(surface);
}

} // namespace

void ListInterface::OnKeyDown(uint32_t key)
{
    if (key == Gui::Key::Return || key == Gui::Key::Escape) {
        Hide();
        return;
    }
    const bool typed = (key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z') || key == Gui::Key::Space;
    if (!typed)
        return;
    const uint32_t now = Gui::GetTickCount();
    if (now - myLastKeyTime > kTypeAheadTimeout)
        myTypeAhead.Clear();
    myLastKeyTime = now;
    myTypeAhead.AppendChar(char(key));
    SelectByPrefix(myTypeAhead.GetBuffer());
}

DropDown::List::List(Component* parent, int32_t width, int32_t maximumHeight)
    : ListInterface(nullptr, parent), myListWidth(width), myMaximumHeight(maximumHeight)
{
    static const char* const kOut[3] = {"dropdown\\list-item-out-left.png", "dropdown\\list-item-out-mid.png",
                                        "dropdown\\list-item-out-right.png"};
    static const char* const kSelected[3] = {"dropdown\\list-item-selected-left.png",
                                             "dropdown\\list-item-selected-mid.png",
                                             "dropdown\\list-item-selected-right.png"};
    static const char* const kOver[3] = {"dropdown\\list-item-over-left.png", "dropdown\\list-item-over-mid.png",
                                         "dropdown\\list-item-over-right.png"};
    for (int i = 0; i < 3; ++i) {
        myOut[i] = LoadDropDownImage(kOut[i], false);
        mySelectedLook[i] = LoadDropDownImage(kSelected[i], false);
        myOver[i] = LoadDropDownImage(kOver[i], false);
    }
    myThumb = LoadDropDownImage("dropdown\\list-item-scroll-drag.png", false);
    myTrack = LoadDropDownImage("dropdown\\list-item-scroll-track.png", true);
    myFont = std::make_unique<Font>("Arial", 0, 14);
    myRowLabel = new Label(u"", myFont.get(), Gui::MakeColor(60, 60, 60));
    myUp = LoadButton(ResolveImagePath("dropdown\\list_item_scroll_up.but").GetBuffer());
    myDown = LoadButton(ResolveImagePath("dropdown\\list_item_scroll_down.but").GetBuffer());
    myPageUp = new Button;
    myPageDown = new Button;
    myScrollWidgets.Add(myUp, 0, 0, this);
    myScrollWidgets.Add(myDown, 0, 0, this);
    myScrollWidgets.Add(myPageUp, 0, 0, this);
    myScrollWidgets.Add(myPageDown, 0, 0, this);

    myClass.Format("dropbox%d", gNextDropboxNumber++);
    myText.Assign(Gui::Latin1ToUtf16(myClass.GetBuffer()).c_str());
    myWidth = 1;
    myHeight = 1;
    Create(myClass.GetBuffer(), 0, true);
    Layout();
}

DropDown::List::~List()
{
    for (int i = 0; i < 3; ++i) {
        delete myOut[i];
        delete mySelectedLook[i];
        delete myOver[i];
    }
    delete myThumb;
    delete myTrack;
    delete myRowLabel;
}

int32_t DropDown::List::GetRowHeight() const
{
    return DropDownImageHeight(myOut[1]);
}

void DropDown::List::AddItem(const char16_t* text)
{
    myItems.Add(Str16(text ? text : u""));
    Layout();
}

void DropDown::List::Layout()
{
    const int32_t row = GetRowHeight();
    const int64_t total = int64_t(myItems.Count()) * row;
    myHasScrollBar = total > myMaximumHeight;
    const int32_t scrollBarWidth = myHasScrollBar ? DropDownImageWidth(myThumb) : 0;
    const int32_t shown = int32_t(std::min<int64_t>(myMaximumHeight, total));
    myRowsArea = Rect{1, 1, myListWidth - scrollBarWidth - 2, std::max(row + 2, shown - 2)};
    myScrollRange = int32_t(std::max<int64_t>(0, total - myMaximumHeight));
    SetSize(myListWidth, myRowsArea.height + 2);
    PlaceScrollWidgets();
}

int32_t DropDown::List::TrackTop() const
{
    return std::max(0, myUp->GetRect().height);
}

int32_t DropDown::List::ThumbTravel() const
{
    return myMaximumHeight - std::max(0, myUp->GetRect().height) - std::max(0, myDown->GetRect().height) -
           DropDownImageHeight(myThumb);
}

int32_t DropDown::List::GetThumbTop() const
{
    return TrackTop() + int32_t(myScroll * float(std::max(0, ThumbTravel())));
}

void DropDown::List::PlaceScrollWidgets()
{
    const int32_t x = myListWidth - DropDownImageWidth(myThumb) - 1;
    const int32_t thumbWidth = DropDownImageWidth(myThumb);
    myScrollWidgets.SetVisible(myHasScrollBar);
    myUp->SetPosition(x, 0);
    const Rect down = myDown->GetRect();
    myDown->SetPosition(x, myHeight - std::max(0, down.height));
    const int32_t thumbTop = GetThumbTop();
    const int32_t thumbBottom = thumbTop + DropDownImageHeight(myThumb);
    const int32_t trackBottom = myHeight - std::max(0, down.height);
    myPageUp->SetRect(Rect{x, TrackTop(), thumbWidth, std::max(0, thumbTop - TrackTop())});
    myPageDown->SetRect(Rect{x, thumbBottom, thumbWidth, std::max(0, trackBottom - thumbBottom)});
}

int32_t DropDown::List::VisibleRows() const
{
    const int32_t n = myItems.Count();
    if (n == 0)
        return 0;
    const int32_t content = myScrollRange + myRowsArea.height;
    const int32_t row = content / n;
    return row > 0 ? myRowsArea.height / row : n;
}

void DropDown::List::ScrollBy(int32_t rows, bool relative)
{
    const int32_t n = myItems.Count();
    const int32_t hidden = n - VisibleRows();
    // Nothing to scroll: an empty list, or every row visible.
    if (n == 0 || hidden <= 0) {
        myScroll = 0.0f;
    } else {
        const float from = relative ? myScroll * float(hidden) : 0.0f;
        myScroll = std::clamp((from + float(rows)) / float(hidden), 0.0f, 1.0f);
    }
    PlaceScrollWidgets();
    Redraw();
}

bool DropDown::List::SelectByText(const char16_t* text)
{
    for (int i = 0; i < myItems.Count(); ++i)
        if (myItems[i] == Str16(text ? text : u"")) {
            mySelected = i;
            return true;
        }
    return false;
}

void DropDown::List::SelectByPrefix(const char* prefix)
{
    const Str16 wide(Gui::Latin1ToUtf16(prefix ? prefix : "").c_str());
    for (int i = 0; i < myItems.Count(); ++i)
        if (myItems[i].StartsWithNoCase(wide.GetBuffer())) {
            ScrollBy(i, false);
            mySelected = i;
            return;
        }
}

Label* DropDown::List::GetSelectedLabel()
{
    if (mySelected < 0 || mySelected >= myItems.Count())
        return nullptr;
    if (!(myRowLabel->GetText() == myItems[mySelected]))
        myRowLabel->SetText(myItems[mySelected].GetBuffer());
    return myRowLabel;
}

void DropDown::List::ClearSelection()
{
    mySelected = -1;
}

bool DropDown::List::TakeSelectionMade()
{
    return std::exchange(mySelectionMade, false);
}

bool DropDown::List::TakeDismissed()
{
    return std::exchange(myDismissed, false);
}

const char16_t* DropDown::List::GetSelectedText() const
{
    if (mySelected < 0 || mySelected >= myItems.Count())
        return nullptr;
    return myItems[mySelected].GetBuffer();
}

void DropDown::List::OnClick(Widget* clicked, int)
{
    if (clicked == myUp)
        ScrollBy(-1, true);
    else if (clicked == myDown)
        ScrollBy(1, true);
    else if (clicked == myPageUp)
        ScrollBy(-VisibleRows(), true);
    else if (clicked == myPageDown)
        ScrollBy(VisibleRows(), true);
}

void DropDown::List::Show()
{
    ListInterface::Show();
    Gui::SetFocus(myWindow);
    Redraw();
}

void DropDown::List::Hide()
{
    ListInterface::Hide();
    if (Gui::GetCapture() == myWindow)
        Gui::ReleaseCapture();
    myDragging = false;
    myPressed = false;
}

int32_t DropDown::List::RowAt(int32_t x, int32_t y) const
{
    const Rect& area = myRowsArea;
    if (x < area.x || x >= area.x + area.width || y < area.y || y >= area.y + area.height)
        return -1;
    const int32_t row = GetRowHeight();
    if (row <= 0)
        return -1;
    return (int32_t(float(myScrollRange) * myScroll) + y - area.y) / row;
}

void DropDown::List::Paint(Surface& surface)
{
    surface.Clear();
    Gui::DeviceContext& dc = surface.GetDC();
    Gui::FillRect(dc, Gui::Rect{0, 0, surface.GetWidth(), surface.GetHeight()}, Gui::Brush::Solid(0, 0, 0));
    if (myHasScrollBar) {
        const int32_t x = myListWidth - DropDownImageWidth(myThumb) - 1;
        myTrack->SetPosition(x, TrackTop());
        myTrack->DrawTiled(surface, 0, std::max(0, myHeight - TrackTop() - std::max(0, myDown->GetRect().height)));
        myThumb->SetPosition(x, GetThumbTop());
        myThumb->Draw(surface);
        myScrollWidgets.Draw(surface);
    }
    const Gui::Rect clip{myRowsArea.x, myRowsArea.y, myRowsArea.x + myRowsArea.width,
                         myRowsArea.y + myRowsArea.height};
    dc.SetClipRect(&clip);
    const int32_t row = GetRowHeight();
    if (row > 0) {
        const int32_t scrolled = int32_t(float(myScrollRange) * myScroll);
        for (int32_t i = scrolled / row; i < myItems.Count(); ++i) {
            const int32_t y = myRowsArea.y + i * row - scrolled;
            if (y >= myRowsArea.y + myRowsArea.height)
                break;
            Image* const* look = myOut;
            if (i == myHover && !myPressed)
                look = myOver;
            if (i == mySelected || (myPressed && i == myHover))
                look = mySelectedLook;
            DrawDropDownLook(surface, look, myRowsArea.x, y, myRowsArea.width);
            myRowLabel->SetText(myItems[i].GetBuffer());
            if (!myItems[i].IsEmpty()) {
                myRowLabel->SetPosition(myRowsArea.x + 6, y + row / 2 - myRowLabel->GetHeight() / 2);
                myRowLabel->Draw(surface);
            }
        }
    }
    dc.SetClipRect(nullptr);
    // While shown the list keeps the mouse and the keys, so a press outside reaches it.
    if (!myHidden) {
        if (Gui::GetCapture() != myWindow)
            Gui::SetCapture(myWindow);
        if (Gui::GetFocus() != myWindow)
            Gui::SetFocus(myWindow);
    }
}

void DropDown::List::OnMouseDown(int32_t x, int32_t y)
{
    myScrollWidgets.RequestRedrawOnce();
    if (x < 0 || y < 0 || x >= myWidth || y >= myHeight) {
        myDismissed = true;
        return;
    }
    if (myHasScrollBar && myScrollWidgets.OnMouseDown(x, y))
        return;
    if (RowAt(x, y) >= 0) {
        myPressed = true;
        myHover = RowAt(x, y);
    }
    const int32_t thumbX = myListWidth - DropDownImageWidth(myThumb) - 1;
    const int32_t thumbTop = GetThumbTop();
    if (myHasScrollBar && x >= thumbX && x <= thumbX + DropDownImageWidth(myThumb) && y >= thumbTop &&
        y <= thumbTop + DropDownImageHeight(myThumb)) {
        myDragging = true;
        myDragOffset = y - thumbTop;
    }
}

void DropDown::List::OnMouseUp(int32_t x, int32_t y)
{
    myScrollWidgets.RequestRedrawOnce();
    if (myHasScrollBar)
        myScrollWidgets.OnMouseUp(x, y);
    myScrollWidgets.DispatchClicks();
    const int32_t row = RowAt(x, y);
    if (row >= 0 && myItems.Count() > 0) {
        mySelected = std::min(row, myItems.Count() - 1);
        myPressed = false;
        mySelectionMade = true;
    }
    myDragging = false;
}

void DropDown::List::OnMouseMove(int32_t x, int32_t y)
{
    myScrollWidgets.RequestRedrawOnce();
    if (myHasScrollBar)
        myScrollWidgets.OnMouseMove(x, y);
    myHover = RowAt(x, y);
    if (myDragging && myScrollRange != 0) {
        const int32_t travel = ThumbTravel();
        myScroll = travel > 0 ? std::clamp(float(y - myDragOffset - TrackTop()) / float(travel), 0.0f, 1.0f) : 0.0f;
        PlaceScrollWidgets();
    }
}

void DropDown::List::OnMouseWheel(int32_t delta)
{
    myScrollWidgets.RequestRedrawOnce();
    ScrollBy(-delta / 120, true);
}

DropDown::DropDown(int32_t width, Component* parent, int32_t listWidth, int32_t listMaximumHeight)
    : myListWidth(listWidth), myListMaximumHeight(listMaximumHeight)
{
    myInteractive = true;
    static const char* const kSlots[2][3] = {
        {"dropdown\\select-left-out-flat.png", "dropdown\\select-center-out-flat.png",
         "dropdown\\select-right-out-flat.png"},
        {"dropdown\\select-left-over-flat.png", "dropdown\\select-center-over-flat.png",
         "dropdown\\select-right-over-flat.png"},
    };
    for (int slot = 0; slot < 2; ++slot)
        for (int part = 0; part < 3; ++part)
            mySlots[slot][part] = LoadDropDownImage(kSlots[slot][part], slot == 1 && part == 2);
    myCentreWidth = std::max(width - DropDownImageWidth(mySlots[0][0]) - DropDownImageWidth(mySlots[0][2]),
                             DropDownImageWidth(mySlots[0][1]));
    myList = new List(parent, listWidth, listMaximumHeight);
    myPromptFont = std::make_unique<Font>("Arial", 0, 14);
    myPromptLabel = new Label(u"", myPromptFont.get(), Gui::MakeColor(90, 90, 90));
    Widget::SetRect(Rect{0, 0, width, DropDownImageHeight(mySlots[0][1])});
}

DropDown::~DropDown()
{
    for (auto& slot : mySlots)
        for (Image* image : slot)
            delete image;
    delete myList;
    delete myPromptLabel;
}

void DropDown::AddItem(const char16_t* text)
{
    myList->AddItem(text);
}

void DropDown::SetPrompt(const char16_t* text)
{
    myPrompt = text ? text : u"";
    myPromptLabel->SetText(myPrompt.GetBuffer());
}

void DropDown::SetAlpha(float alpha)
{
    myPromptLabel->SetAlpha(alpha);
    Widget::SetAlpha(alpha);
}

void DropDown::SetPosition(int32_t x, int32_t y)
{
    Widget::SetPosition(x, y);
    const Rect r = GetRect();
    if (myOpensUpward)
        myList->SetPosition(r.x + 2, r.y - myListMaximumHeight - 2);
    else
        myList->SetPosition(r.x + 2, r.y + r.height - 2);
}

void DropDown::SetRect(const Rect& rect)
{
    Widget::SetRect(rect);
    if (myOpensUpward)
        myList->SetPosition(rect.x, rect.y - myListMaximumHeight);
    else
        myList->SetPosition(rect.x, rect.y + rect.height);
}

void DropDown::SetVisible(bool visible)
{
    if (!visible)
        myList->Hide();
    Widget::SetVisible(visible);
}

void DropDown::DrawContent(Surface& surface)
{
    if (myList->TakeSelectionMade()) {
        myList->Hide();
        myState = kClosed;
        myClicked = true;
    }
    if (myList->TakeDismissed()) {
        myList->Hide();
        myState = kClosed;
    }
    Image* const* look = mySlots[std::min(myState, 1)];
    const Rect r = GetAbsoluteRect();
    const int32_t left = DropDownImageWidth(look[0]);
    const float alpha = GetEffectiveAlpha();
    for (int part = 0; part < 3; ++part)
        look[part]->SetAlpha(alpha);
    look[0]->SetPosition(r.x, r.y);
    look[0]->Draw(surface);
    look[1]->SetPosition(r.x + left, r.y);
    look[1]->DrawTiled(surface, myCentreWidth, 0);
    look[2]->SetPosition(r.x + left + myCentreWidth, r.y);
    look[2]->Draw(surface);
    Label* label = myList->GetSelectedLabel();
    if (!label) {
        label = myPromptLabel;
        if (!(label->GetText() == myPrompt))
            label->SetText(myPrompt.GetBuffer());
        if (myPrompt.IsEmpty())
            return;
    }
    label->SetAlpha(alpha);
    label->SetPosition(r.x + left, r.y + DropDownImageHeight(look[0]) / 2 - label->GetFont()->GetHeight() / 2);
    label->Draw(surface);
}

void DropDown::DrawContentTiled(Surface& surface, int32_t, int32_t)
{
    DrawContent(surface);
}

void DropDown::OnHover(int32_t, int32_t)
{
    if (myState != kClosedPressed && myState != kOpenPressed)
        myState = (myState == kOpen || myState == kOpenHovered) ? kOpenHovered : kClosedHovered;
    RequestRedrawOnce();
}

void DropDown::OnMouseOut()
{
    if (myState != kClosedPressed && myState != kOpenPressed)
        myState = (myState == kOpen || myState == kOpenHovered) ? kOpen : kClosed;
    RequestRedrawOnce();
}

void DropDown::OnPress(int32_t, int32_t)
{
    myState = myState == kOpenHovered ? kOpenPressed : kClosedPressed;
    RequestRedrawOnce();
}

void DropDown::OnClick(int32_t, int32_t)
{
    if (myState == kClosedPressed) {
        myList->SyncWindowPos();
        myList->Show();
        myState = kOpenHovered;
    } else {
        myList->Hide();
        myState = kClosedHovered;
    }
    RequestRedrawOnce();
}

} // namespace qv::launcher
