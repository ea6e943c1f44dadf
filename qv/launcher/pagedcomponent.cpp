#include "qv/launcher/pagedcomponent.h"

#include "qv/common/assert.h"
#include "qv/common/logger.h"
#include "qv/launcher/page.h"

namespace qv::launcher {

namespace Gui = Platform::Gui2d;

PagedComponent::PagedComponent() : GraphicalComponent(kWindowText, nullptr)
{
    // The first main window of the process registers the class.
    Create(kClassName, Gui::Style::ThickFrame, !Gui::IsWindowClassRegistered(kClassName));
}

PagedComponent::~PagedComponent() = default;

void PagedComponent::AddPage(Page* page)
{
    QV_ASSERT(page != nullptr);
    page->Init(this);
    myPages.Set(page->myName.GetBuffer(), page);
}

Page* PagedComponent::FindPage(const char* name) const
{
    Page* page = nullptr;
    if (!name || !*name || !myPages.Get(name, page))
        return nullptr;
    return page;
}

bool PagedComponent::SwitchToPage(const char* name)
{
    Page* page = FindPage(name);
    if (!page)
        return false;
    QV_LOG(qv::common::LOG_DEBUG, "switching to page %s", name);
    Page* previous = myCurrentPage;
    if (previous)
        previous->OnLeave(this);
    myCurrentPage = page;
    page->OnEnter(this, previous);
    Redraw();
    Gui::SetFocus(myWindow);
    myX = page->myX;
    myY = page->myY;
    myWidth = page->myWidth;
    myHeight = page->myHeight;
    ApplyBounds();
    return true;
}

void PagedComponent::Tick()
{
    Page* page = myCurrentPage;
    if (!page)
        return;
    if (page->myQuitRequested)
        Gui::PostQuitMessage(0);
    if (!page->myDragApplied) {
        page->myDragApplied = true;
        page->myX = page->myPendingX;
        page->myY = page->myPendingY;
    }
    page->Update();
    if (page->myX != myX || page->myY != myY || page->myWidth != myWidth || page->myHeight != myHeight) {
        myX = page->myX;
        myY = page->myY;
        myWidth = page->myWidth;
        myHeight = page->myHeight;
        ApplyBounds();
    }
    if (!page->mySwitchHandled) {
        page->mySwitchHandled = true;
        // A copy: the switch may change what the page holds.
        const qv::common::Str8 next(page->myNextPage);
        SwitchToPage(next.GetBuffer());
    }
}

void PagedComponent::OnMouseDown(int32_t x, int32_t y)
{
    Page* page = myCurrentPage;
    if (!page)
        return;
    if (!page->OnMouseDown(x, y) && !page->myDragging) {
        Gui::Point cursor{0, 0};
        Gui::GetCursorPos(&cursor);
        page->myDragOffsetX = cursor.x - page->myX;
        page->myDragOffsetY = cursor.y - page->myY;
        page->myDragging = true;
    }
}

void PagedComponent::OnMouseMove(int32_t x, int32_t y)
{
    Page* page = myCurrentPage;
    if (!page)
        return;
    if (page->myDragging) {
        Gui::Point cursor{0, 0};
        Gui::GetCursorPos(&cursor);
        page->myPendingX = cursor.x - page->myDragOffsetX;
        page->myPendingY = cursor.y - page->myDragOffsetY;
        page->myDragApplied = false;
        return;
    }
    page->OnMouseMove(x, y);
}

void PagedComponent::OnMouseUp(int32_t x, int32_t y)
{
    Page* page = myCurrentPage;
    if (!page)
        return;
    if (page->myDragging) {
        page->myDragging = false;
        return;
    }
    page->OnMouseUp(x, y);
}

void PagedComponent::OnMouseWheel(int32_t delta)
{
    if (myCurrentPage)
        myCurrentPage->OnMouseWheel(delta);
}

void PagedComponent::OnKeyDown(uint32_t key)
{
    if (myCurrentPage)
        myCurrentPage->OnKeyDown(key);
}

void PagedComponent::OnDefaultAction()
{
    if (myCurrentPage)
        myCurrentPage->OnDefaultAction();
}

void PagedComponent::Paint(Surface& surface)
{
    if (myCurrentPage)
        myCurrentPage->Paint(surface);
}

} // namespace qv::launcher
