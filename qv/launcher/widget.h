#pragma once
// A drawable that takes the mouse and remembers a click. Mouse coordinates are the main
// window's client coordinates. A widget that animates holds one unit of the redraw
// counter, so the main window repaints every frame only while something moves.

#include "qv/launcher/blittable.h"

namespace qv::launcher {

class Widget : public Blittable {
public:
    Widget() = default;
    ~Widget() override;

    virtual void SetInteractive(bool interactive) { myInteractive = interactive; }
    virtual bool OnMouseMove(int32_t x, int32_t y);
    virtual bool OnMouseDown(int32_t x, int32_t y);
    virtual bool OnMouseUp(int32_t x, int32_t y);
    virtual bool OnMouseWheel(int32_t delta);
    virtual bool WasClicked() const { return myClicked; }
    virtual void ClearClicked() { myClicked = false; }
    virtual void Disable() { myDisabled = true; }
    virtual void Enable() { myDisabled = false; }
    virtual bool IsEnabled() const { return !myDisabled; }
    virtual void OnHover(int32_t, int32_t) {}
    virtual void OnPress(int32_t, int32_t) {}
    virtual void OnRelease(int32_t, int32_t) {}
    virtual void OnClick(int32_t, int32_t) {}
    virtual void OnMouseOut() {}

    void SetVisible(bool visible) override;
    void EndDraw() override;

    bool IsInteractive() const { return myInteractive; }
    bool IsPressed() const { return myPressed; }
    bool IsHovered() const { return myHovered; }
    bool IsAnimating() const { return myAnimating; }

    void StartAnimating();
    void StopAnimating();
    void RequestRedrawOnce();

protected:
    bool TakesMouse() const { return myInteractive && myVisible && !myDisabled; }

    bool myPressed = false;
    bool myClicked = false;
    bool myDisabled = false;
    bool myHovered = false;
    bool myInteractive = false;
    bool myAnimating = false;
    bool myRedrawOnce = false;
};

} // namespace qv::launcher
