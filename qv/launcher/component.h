#pragma once
// The window side of the launcher's interface: components are windows of the 2D layer
// (one window procedure for all of them), graphical components paint through an
// off-screen surface, and alpha components present a per-pixel-alpha picture.

#include <cstdint>

#include "platform/gui2d/windowmanager.h"
#include "qv/common/hybridarray.h"
#include "qv/common/str.h"

namespace qv::launcher {

class Surface;

class Component {
public:
    // Appends itself to the parent's child list (which does not own it).
    Component(const char16_t* text, Component* parent);
    virtual ~Component();
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    virtual void Hide();
    virtual void Show();
    virtual void SyncWindowPos();
    virtual void Redraw();
    virtual void OnMouseDown(int32_t, int32_t) {}
    virtual void OnMouseUp(int32_t, int32_t) {}
    virtual void OnMouseMove(int32_t, int32_t) {}
    virtual void OnMouseWheel(int32_t) {}
    virtual void OnKeyDown(uint32_t) {}
    virtual void OnDefaultAction() {}
    virtual void OnSetFocus() {}
    virtual void OnKillFocus() {}
    virtual void OnChange() {}
    virtual void OnResize() {}
    virtual bool OnMessage(uint32_t message, uint64_t wParam, int64_t lParam, intptr_t& result);
    virtual bool HandleMessage(uint32_t message, uint64_t wParam, int64_t lParam, intptr_t& result);

    // False when the component has a window already, the 2D layer is not started, the
    // class cannot be registered or the window cannot be made.
    bool Create(const char* className, uint32_t style, bool registerClass);
    // Moves the window so that its client area is exactly width x height.
    void ApplyBounds();
    void SetPosition(int32_t x, int32_t y);
    void SetSize(int32_t width, int32_t height);
    void Minimize();
    void Focus();

    Platform::Gui2d::WindowHandle GetWindow() const { return myWindow; }
    bool IsHidden() const { return myHidden; }
    int32_t GetX() const { return myX; }
    int32_t GetY() const { return myY; }
    int32_t GetWidth() const { return myWidth; }
    int32_t GetHeight() const { return myHeight; }
    Component* GetParent() const { return myParent; }

    // The framework's window procedure.
    static intptr_t WindowProcedure(Platform::Gui2d::WindowHandle window, uint32_t message, uint64_t wParam,
                                    int64_t lParam);
    // The seven input messages swallowed while busy.
    static bool IsBusyBlockedMessage(uint32_t message);

protected:
    qv::common::HybridArray<Component*, 0> myChildren;
    Platform::Gui2d::WindowHandle myWindow = 0;
    bool myTrackingLeave = false;
    bool myHidden = true;
    int32_t myX = 0;
    int32_t myY = 0;
    int32_t myWidth = 0;
    int32_t myHeight = 0;
    qv::common::Str16 myText;
    qv::common::Str16 myClassName;
    Component* myParent;
    Platform::Gui2d::WindowProc myPreviousProc = nullptr;
};

class GraphicalComponent : public Component {
public:
    using Component::Component;
    ~GraphicalComponent() override;

    virtual void Paint(Surface& surface) = 0;
    virtual bool OnOtherMessage(uint32_t, uint64_t, int64_t, intptr_t&) { return false; }
    void Redraw() override;
    void OnResize() override;
    bool OnMessage(uint32_t message, uint64_t wParam, int64_t lParam, intptr_t& result) override;

    Surface* GetSurface() const { return mySurface; }

protected:
    Surface* mySurface = nullptr;
};

class AlphaComponent : public GraphicalComponent {
public:
    using GraphicalComponent::GraphicalComponent;
    // Paints and presents the surface directly, without a paint message.
    void Redraw() override;

    bool myClearBeforePaint = false;
};

} // namespace qv::launcher
