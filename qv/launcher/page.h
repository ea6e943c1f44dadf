#pragma once
// The contract of a launcher page: the main window calls Init once, OnEnter and
// OnLeave around the time it is current, Update every frame and Paint whenever the
// window paints. The page asks for the window's bounds, a switch or the end through
// its fields.

#include <cstdint>

#include "qv/common/str.h"

namespace qv::launcher {

class PagedComponent;
class Surface;

class Page {
public:
    Page() = default;
    virtual ~Page() = default;
    Page(const Page&) = delete;
    Page& operator=(const Page&) = delete;

    virtual void Init(PagedComponent* window) = 0;
    virtual void OnLeave(PagedComponent* window) = 0;
    virtual void OnEnter(PagedComponent* window, Page* previous) = 0;
    virtual void Update() = 0;
    virtual void Paint(Surface& surface) = 0;
    virtual void OnMouseMove(int32_t x, int32_t y) = 0;
    // False lets the user drag the window from this point.
    virtual bool OnMouseDown(int32_t x, int32_t y) = 0;
    virtual void OnMouseUp(int32_t x, int32_t y) = 0;
    virtual bool OnMouseWheel(int32_t) { return false; }
    virtual void OnKeyDown(uint32_t) {}
    virtual void OnDefaultAction() {}

    bool myQuitRequested = false;
    int32_t myX = 0;
    int32_t myY = 0;
    int32_t myWidth = 0;
    int32_t myHeight = 0;
    qv::common::Str8 myName;
    bool myDragging = false;
    int32_t myDragOffsetX = 0;
    int32_t myDragOffsetY = 0;
    bool myDragApplied = true;
    int32_t myPendingX = 0;
    int32_t myPendingY = 0;
    qv::common::Str8 myNextPage;
    // Cleared by the page to switch to myNextPage at the end of this frame's Tick.
    bool mySwitchHandled = false;
};

} // namespace qv::launcher
