#include "qv/launcher/component.h"

#include "qv/launcher/editcomponent.h"
#include "qv/launcher/font.h"
#include "qv/launcher/surface.h"
#include "qv/launcher/uistate.h"

namespace qv::launcher {

namespace Gui = Platform::Gui2d;

Component::Component(const char16_t* text, Component* parent) : myText(text ? text : u""), myParent(parent)
{
    if (parent)
        parent->myChildren.Add(this);
}

Component::~Component()
{
    if (myParent)
        myParent->myChildren.RemoveItem(this);
    for (Component* child : myChildren)
        child->myParent = nullptr;
    if (myWindow && Gui::IsWindow(myWindow)) {
        // The dying object takes no more messages; its control gets its own procedure back.
        Gui::SetWindowUserData(myWindow, 0);
        if (myPreviousProc)
            Gui::SetWindowProc(myWindow, myPreviousProc);
        Gui::DestroyWindow(myWindow);
    }
}

void Component::Hide()
{
    myHidden = true;
    Gui::ShowWindow(myWindow, Gui::ShowCommand::Hide);
}

void Component::Show()
{
    myHidden = false;
    Gui::ShowWindow(myWindow, Gui::ShowCommand::Show);
}

void Component::SyncWindowPos()
{
    Gui::SetWindowPos(myWindow, myX, myY, myWidth, myHeight);
}

void Component::Redraw()
{
    if (myHidden)
        return;
    for (Component* child : myChildren)
        child->Redraw();
    Gui::InvalidateRect(myWindow, nullptr, true);
    Gui::UpdateWindow(myWindow);
}

bool Component::OnMessage(uint32_t, uint64_t, int64_t, intptr_t&)
{
    return false;
}

bool Component::IsBusyBlockedMessage(uint32_t message)
{
    switch (message) {
    case Gui::Msg::KeyDown:
    case Gui::Msg::MouseWheel:
    case Gui::Msg::MouseMove:
    case Gui::Msg::LButtonDown:
    case Gui::Msg::LButtonUp:
    case Gui::Msg::SetFocus:
    case Gui::Msg::CaptureChanged:
        return true;
    default:
        return false;
    }
}

bool Component::HandleMessage(uint32_t message, uint64_t wParam, int64_t lParam, intptr_t& result)
{
    if (IsBusy() && IsBusyBlockedMessage(message))
        return OnMessage(message, wParam, lParam, result);
    switch (message) {
    case Gui::Msg::SetFocus: OnSetFocus(); break;
    case Gui::Msg::KillFocus: OnKillFocus(); break;
    case Gui::Msg::NcHitTest: result = Gui::kHitClient; return true;
    case Gui::Msg::KeyDown: OnKeyDown(uint32_t(wParam)); break;
    case Gui::Msg::Command:
        if (uint32_t(wParam >> 16) == Gui::kEditChange) {
            for (Component* child : myChildren)
                if (child->myWindow == Gui::WindowHandle(lParam)) {
                    child->OnChange();
                    break;
                }
        }
        if ((wParam & 0xFFFF) == Gui::kIdOk)
            OnDefaultAction();
        break;
    case Gui::Msg::MouseMove:
        if (!myTrackingLeave) {
            Gui::TrackMouseLeave(myWindow);
            myTrackingLeave = true;
        }
        OnMouseMove(Gui::PointParamX(lParam), Gui::PointParamY(lParam));
        break;
    case Gui::Msg::LButtonDown:
        OnMouseDown(Gui::PointParamX(lParam), Gui::PointParamY(lParam));
        Gui::SetCapture(myWindow);
        break;
    case Gui::Msg::LButtonUp:
        OnMouseUp(Gui::PointParamX(lParam), Gui::PointParamY(lParam));
        Gui::ReleaseCapture();
        break;
    case Gui::Msg::MouseWheel: OnMouseWheel(int16_t(uint16_t(wParam >> 16))); break;
    case Gui::Msg::MouseLeave:
        myTrackingLeave = false;
        OnMouseMove(-1, -1);
        break;
    default: break;
    }
    return OnMessage(message, wParam, lParam, result);
}

intptr_t Component::WindowProcedure(Gui::WindowHandle window, uint32_t message, uint64_t wParam, int64_t lParam)
{
    // A window the system destroys under a live component ends the launcher; a component
    // that deletes itself has already detached from its window.
    if (message == Gui::Msg::Destroy && Gui::GetWindowUserData(window) != 0)
        Gui::PostQuitMessage(0);
    if (IsBusy() && IsBusyBlockedMessage(message))
        return 1;
    if (message == Gui::Msg::CtlColorEdit) {
        auto* edit = reinterpret_cast<EditComponent*>(Gui::GetWindowUserData(Gui::WindowHandle(lParam)));
        auto* dc = reinterpret_cast<Gui::DeviceContext*>(wParam);
        if (edit && dc) {
            if (edit->myFont)
                dc->SelectFont(edit->myFont->GetPlatformFont());
            dc->SetBackgroundMode(Gui::BackgroundMode::Transparent);
            dc->SetTextColor(Gui::MakeColor(edit->myRed, edit->myGreen, edit->myBlue));
            if (edit->myBackgroundBrush)
                dc->SelectBrush(edit->myBackgroundBrush);
        }
        return 0;
    }
    auto* component = reinterpret_cast<Component*>(Gui::GetWindowUserData(window));
    if (component) {
        intptr_t result = 0;
        if (component->HandleMessage(message, wParam, lParam, result))
            return result;
        if (component->myPreviousProc)
            return Gui::CallWindowProc(component->myPreviousProc, window, message, wParam, lParam);
    }
    return Gui::DefWindowProc(window, message, wParam, lParam);
}

bool Component::Create(const char* className, uint32_t style, bool registerClass)
{
    if (myWindow || !Gui::IsStarted() || !className)
        return false;
    myClassName.Assign(Gui::Latin1ToUtf16(className).c_str());
    if (registerClass) {
        Gui::WindowClass windowClass;
        windowClass.name = className;
        windowClass.procedure = &WindowProcedure;
        windowClass.cursor = Gui::CursorKind::Arrow;
        if (!Gui::RegisterWindowClass(windowClass))
            return false;
    }
    uint32_t exStyle = 0;
    if (myParent) {
        style |= Gui::Style::Child | Gui::Style::ClipSiblings;
    } else {
        exStyle = Gui::ExStyle::ControlParent;
        style |= Gui::Style::Popup | Gui::Style::ClipChildren | Gui::Style::SysMenu;
    }
    style &= ~Gui::Style::Visible;
    const Gui::WindowHandle window =
        Gui::CreateWindow(className, myText.GetBuffer(), style, exStyle, myX, myY, myWidth, myHeight,
                          myParent ? myParent->myWindow : 0);
    if (!window)
        return false;
    myWindow = window;
    myHidden = true;
    Gui::SetWindowUserData(window, reinterpret_cast<uintptr_t>(this));
    if (!registerClass) {
        Gui::WindowProc previous = Gui::SetWindowProc(window, &WindowProcedure);
        // A class of the framework's own needs no subclassing (and must not call itself).
        myPreviousProc = previous == &WindowProcedure ? nullptr : previous;
    }
    return true;
}

void Component::ApplyBounds()
{
    // The layer's windows have no frame: the window is its client area.
    Gui::MoveWindow(myWindow, myX, myY, myWidth, myHeight, true);
    OnResize();
}

void Component::SetPosition(int32_t x, int32_t y)
{
    myX = x;
    myY = y;
    ApplyBounds();
}

void Component::SetSize(int32_t width, int32_t height)
{
    myWidth = width;
    myHeight = height;
    ApplyBounds();
}

void Component::Minimize()
{
    Gui::ShowWindow(myWindow, Gui::ShowCommand::Minimize);
}

void Component::Focus()
{
    Gui::SetFocus(myWindow);
}

GraphicalComponent::~GraphicalComponent()
{
    delete mySurface;
}

void GraphicalComponent::Redraw()
{
    Component::Redraw();
}

void GraphicalComponent::OnResize()
{
    if (myWidth <= 0 || myHeight <= 0)
        return;
    if (!mySurface || mySurface->GetWidth() != myWidth || mySurface->GetHeight() != myHeight) {
        delete mySurface;
        mySurface = new Surface(myWidth, myHeight);
    }
}

bool GraphicalComponent::OnMessage(uint32_t message, uint64_t wParam, int64_t lParam, intptr_t& result)
{
    if (message != Gui::Msg::Paint)
        return OnOtherMessage(message, wParam, lParam, result);
    if (!mySurface)
        mySurface = new Surface(myWidth, myHeight);
    Gui::PaintInfo info;
    Gui::DeviceContext* dc = Gui::BeginPaint(myWindow, &info);
    Paint(*mySurface);
    if (dc && mySurface->HasBitmap())
        CopySurface(*mySurface, *dc);
    Gui::EndPaint(myWindow, &info);
    result = 0;
    return true;
}

void AlphaComponent::Redraw()
{
    if (!mySurface)
        return;
    if (myClearBeforePaint)
        mySurface->Clear();
    Paint(*mySurface);
    Gui::UpdateLayeredWindow(myWindow, mySurface->GetDC());
}

} // namespace qv::launcher
