#include "platform/gui2d/windowmanager.h"

#include "platform/gui2d/gui2dtest.h"

namespace {

using namespace Platform::Gui2d;
using namespace Gui2dTest;

class Gui2dWindows : public Gui2dFixture {
protected:
    void SetUp() override {
        Gui2dFixture::SetUp();
        Trace().clear();
        ASSERT_TRUE(RegisterWindowClass(WindowClass{"TraceClass", &RecordingProc}));
        top = CreateWindow("TraceClass", u"main", Style::Popup, ExStyle::ControlParent, 50, 60, 200, 100, 0);
        ASSERT_NE(top, 0u);
        left = CreateWindow("TraceClass", u"left", Style::Child | Style::Visible, 0, 10, 10, 50, 40, top);
        right = CreateWindow("TraceClass", u"right", Style::Child | Style::Visible, 0, 100, 10, 50, 40, top);
        ASSERT_TRUE(left && right);
        ShowWindow(top, ShowCommand::Show);
        Pump();
        Trace().clear();
    }
    WindowHandle top = 0, left = 0, right = 0;
};

TEST_F(Gui2dWindows, MouseGoesToTheChildUnderTheCursorInItsClientCoordinates) {
    Mouse(top, SDL_MOUSEMOTION, 20, 25);
    Mouse(top, SDL_MOUSEMOTION, 5, 5);
    Mouse(top, SDL_MOUSEMOTION, 120, 30);
    Pump();
    const auto moves = TraceOf(Msg::MouseMove);
    ASSERT_EQ(moves.size(), 3u);
    EXPECT_EQ(moves[0].window, left);
    EXPECT_EQ(PointParamX(moves[0].lParam), 10);
    EXPECT_EQ(PointParamY(moves[0].lParam), 15);
    EXPECT_EQ(moves[1].window, top);
    EXPECT_EQ(moves[2].window, right);
    EXPECT_EQ(PointParamX(moves[2].lParam), 20);
    Point cursor;
    ASSERT_TRUE(GetCursorPos(&cursor));
    EXPECT_EQ(cursor.x, 50 + 120);
    EXPECT_EQ(cursor.y, 60 + 30);
    EXPECT_EQ(SendMessage(left, Msg::NcHitTest, 0, 0), kHitClient);
}

TEST_F(Gui2dWindows, CaptureKeepsMovesOnThePressedWindowWithSignedCoordinates) {
    Mouse(top, SDL_MOUSEBUTTONDOWN, 20, 20);
    Pump();
    SetCapture(left);
    Mouse(top, SDL_MOUSEMOTION, 150, 30); // over the other child
    Mouse(top, SDL_MOUSEMOTION, 2, 3);    // left of the captured child
    Mouse(top, SDL_MOUSEBUTTONUP, 2, 3);
    Pump();
    const auto moves = TraceOf(Msg::MouseMove);
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(moves[0].window, left);
    EXPECT_EQ(PointParamX(moves[0].lParam), 140);
    EXPECT_EQ(moves[0].wParam & MouseKey::Left, MouseKey::Left);
    EXPECT_EQ(moves[1].window, left);
    EXPECT_EQ(PointParamX(moves[1].lParam), -8);
    EXPECT_EQ(PointParamY(moves[1].lParam), -7);
    const auto ups = TraceOf(Msg::LButtonUp);
    ASSERT_EQ(ups.size(), 1u);
    EXPECT_EQ(ups[0].window, left);
    ReleaseCapture();
    const auto changed = TraceOf(Msg::CaptureChanged);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].window, left);
    EXPECT_EQ(GetCapture(), 0u);
}

TEST_F(Gui2dWindows, LeaveTrackingSendsOneLeave) {
    Mouse(top, SDL_MOUSEMOTION, 20, 20);
    Pump();
    ASSERT_TRUE(TrackMouseLeave(left));
    Mouse(top, SDL_MOUSEMOTION, 22, 20);  // still inside
    Mouse(top, SDL_MOUSEMOTION, 120, 20); // into the other child
    Mouse(top, SDL_MOUSEMOTION, 5, 5);    // and on
    Pump();
    const auto leaves = TraceOf(Msg::MouseLeave);
    ASSERT_EQ(leaves.size(), 1u);
    EXPECT_EQ(leaves[0].window, left);
    // Tracking a window the cursor is not over reports the leave at once.
    Trace().clear();
    TrackMouseLeave(right);
    Pump();
    EXPECT_EQ(TraceOf(Msg::MouseLeave).size(), 1u);
}

TEST_F(Gui2dWindows, WheelNotchesAre120AndGoToTheWindowUnderTheCursor) {
    Mouse(top, SDL_MOUSEMOTION, 110, 20);
    Wheel(top, 1);
    Wheel(top, -2);
    Pump();
    const auto wheels = TraceOf(Msg::MouseWheel);
    ASSERT_EQ(wheels.size(), 2u);
    EXPECT_EQ(wheels[0].window, right);
    EXPECT_EQ(int16_t(wheels[0].wParam >> 16), 120);
    EXPECT_EQ(int16_t(wheels[1].wParam >> 16), -240);
}

TEST_F(Gui2dWindows, CloseBecomesCloseThenDestroyAndTheQuitCode) {
    WindowEvent(top, SDL_WINDOWEVENT_CLOSE);
    EXPECT_EQ(Pump(), 0);
    std::vector<std::pair<WindowHandle, uint32_t>> order;
    for (const Recorded& r : Trace())
        if (r.message == Msg::Close || r.message == Msg::Destroy)
            order.emplace_back(r.window, r.message);
    const std::vector<std::pair<WindowHandle, uint32_t>> expected = {
        {top, Msg::Close}, {top, Msg::Destroy}, {left, Msg::Destroy}, {right, Msg::Destroy}};
    EXPECT_EQ(order, expected);
    EXPECT_FALSE(IsWindow(top));
    EXPECT_FALSE(IsWindow(left));
}

TEST_F(Gui2dWindows, CallsOnDeadOrUnknownHandlesFailAndDoNothing) {
    ASSERT_TRUE(DestroyWindow(right));
    Rect rect;
    PaintInfo info;
    EXPECT_FALSE(DestroyWindow(right));
    EXPECT_FALSE(ShowWindow(right, ShowCommand::Show));
    EXPECT_FALSE(MoveWindow(right, 0, 0, 5, 5, true));
    EXPECT_FALSE(GetWindowRect(right, &rect));
    EXPECT_FALSE(InvalidateRect(right, nullptr, true));
    EXPECT_FALSE(UpdateWindow(right));
    EXPECT_EQ(BeginPaint(right, &info), nullptr);
    EXPECT_EQ(SendMessage(right, Msg::GetTextLength, 0, 0), 0);
    EXPECT_FALSE(PostMessage(right, Msg::Close, 0, 0));
    EXPECT_EQ(SetFocus(right), 0u);
    EXPECT_EQ(SetCapture(9999), 0u);
    EXPECT_EQ(SetWindowProc(right, &RecordingProc), nullptr);
    EXPECT_EQ(CreateWindow("TraceClass", u"", Style::Child, 0, 0, 0, 1, 1, right), 0u);
    EXPECT_EQ(CreateWindow("NoSuchClass", u"", Style::Popup, 0, 0, 0, 1, 1, 0), 0u);
    EXPECT_TRUE(Logged(LogLevel::Error, "NoSuchClass"));
    EXPECT_FALSE(RegisterWindowClass(WindowClass{"traceclass", &RecordingProc})); // names ignore case
    // A message posted to a window that died before the peek is dropped.
    PostMessage(left, Msg::Close, 0, 0);
    DestroyWindow(left);
    Trace().clear();
    Pump();
    EXPECT_TRUE(TraceOf(Msg::Close).empty());
}

TEST_F(Gui2dWindows, GeometryHasNoFrameAndChildrenSitInScreenSpace) {
    Rect rect;
    ASSERT_TRUE(GetWindowRect(top, &rect));
    EXPECT_EQ(rect.left, 50);
    EXPECT_EQ(rect.right - rect.left, 200);
    EXPECT_EQ(rect.bottom - rect.top, 100);
    ASSERT_TRUE(GetWindowRect(right, &rect));
    EXPECT_EQ(rect.left, 150);
    EXPECT_EQ(rect.top, 70);
    ASSERT_TRUE(MoveWindow(top, 10, 20, 300, 120, true));
    ASSERT_TRUE(GetClientRect(top, &rect));
    EXPECT_EQ(rect.right, 300);
    EXPECT_EQ(rect.bottom, 120);
    ASSERT_EQ(TraceOf(Msg::Size).size(), 1u);
    EXPECT_EQ(PointParamX(TraceOf(Msg::Size)[0].lParam), 300);
    ASSERT_TRUE(ShowWindow(top, ShowCommand::Minimize));
    EXPECT_TRUE(IsMinimized(top));
    SetWindowText(top, u"Norwend");
    EXPECT_EQ(GetWindowText(top), u"Norwend");
    EXPECT_EQ(SetWindowUserData(top, 77), 0u);
    EXPECT_EQ(GetWindowUserData(top), 77u);
}

// Paints a solid colour chosen by the window's user data.
intptr_t SolidProc(WindowHandle window, uint32_t message, uint64_t wParam, int64_t lParam) {
    if (message != Msg::Paint)
        return DefWindowProc(window, message, wParam, lParam);
    PaintInfo info;
    DeviceContext* dc = BeginPaint(window, &info);
    const uint8_t c = uint8_t(GetWindowUserData(window));
    FillRect(*dc, info.paint, Brush::Solid(c, c, c));
    EndPaint(window, &info);
    return 0;
}

TEST_F(Gui2dWindows, PaintingIsSynchronousAndChildrenCompositeInZOrder) {
    ASSERT_TRUE(RegisterWindowClass(WindowClass{"Solid", &SolidProc}));
    const WindowHandle main = CreateWindow("Solid", u"", Style::Popup | Style::Visible, 0, 0, 0, 40, 20, 0);
    const WindowHandle under = CreateWindow("Solid", u"", Style::Child | Style::Visible, 0, 5, 5, 20, 10, main);
    const WindowHandle over = CreateWindow("Solid", u"", Style::Child | Style::Visible, 0, 15, 5, 20, 10, main);
    SetWindowUserData(main, 10);
    SetWindowUserData(under, 20);
    SetWindowUserData(over, 30);
    InvalidateRect(main, nullptr, true);
    ASSERT_TRUE(UpdateWindow(main));
    UpdateWindow(under);
    UpdateWindow(over);
    Bitmap pixels;
    ASSERT_TRUE(ReadWindowPixels(main, &pixels));
    EXPECT_EQ(pixels.PixelAt(1, 1)[0], 10);
    EXPECT_EQ(pixels.PixelAt(6, 6)[0], 20);
    EXPECT_EQ(pixels.PixelAt(16, 6)[0], 30); // the later child is on top
    EXPECT_EQ(pixels.PixelAt(39, 6)[0], 10); // the child is cut at the parent's edge
    ShowWindow(over, ShowCommand::Hide);
    ASSERT_TRUE(ReadWindowPixels(main, &pixels));
    EXPECT_EQ(pixels.PixelAt(16, 6)[0], 20);
    // Invalidation alone paints at the next peek.
    SetWindowUserData(main, 40);
    InvalidateRect(main, nullptr, false);
    Pump();
    ASSERT_TRUE(ReadWindowPixels(main, &pixels));
    EXPECT_EQ(pixels.PixelAt(1, 1)[0], 40);
}

TEST_F(Gui2dWindows, LayeredWindowsShowTheirSurface) {
    Bitmap surface(200, 100);
    DeviceContext dc(&surface);
    FillPixels(dc, Rect{0, 0, 200, 100}, 0x80402010u);
    EXPECT_FALSE(UpdateLayeredWindow(top, DeviceContext()));
    ASSERT_TRUE(UpdateLayeredWindow(top, dc));
    Bitmap pixels;
    ASSERT_TRUE(ReadWindowPixels(top, &pixels));
    EXPECT_EQ(pixels.PixelAt(199, 99)[1], 0x20);
}

TEST_F(Gui2dWindows, FocusMovesKillThenSetAndKeysGoToTheFocus) {
    SetFocus(left);
    Trace().clear();
    EXPECT_EQ(SetFocus(right), left);
    ASSERT_EQ(Trace().size(), 2u);
    EXPECT_EQ(Trace()[0].message, Msg::KillFocus);
    EXPECT_EQ(Trace()[0].window, left);
    EXPECT_EQ(Trace()[0].wParam, right);
    EXPECT_EQ(Trace()[1].message, Msg::SetFocus);
    EXPECT_EQ(Trace()[1].window, right);
    EXPECT_EQ(Trace()[1].wParam, left);
    Trace().clear();
    struct KeyCase {
        SDL_Keycode sdl;
        uint32_t key;
    } keys[] = {{SDLK_RETURN, 13}, {SDLK_ESCAPE, 27}, {SDLK_0, 48}, {SDLK_9, 57},   {SDLK_a, 65},
                {SDLK_z, 90},      {SDLK_TAB, 9},     {SDLK_LEFT, 37}, {SDLK_HOME, 36}, {SDLK_END, 35},
                {SDLK_BACKSPACE, 8}, {SDLK_DELETE, 46}, {SDLK_DOWN, 40}};
    for (const KeyCase& k : keys)
        Key(top, k.sdl);
    Type(top, "é");
    Pump();
    const auto downs = TraceOf(Msg::KeyDown);
    ASSERT_EQ(downs.size(), std::size(keys));
    for (size_t i = 0; i < downs.size(); ++i) {
        EXPECT_EQ(downs[i].window, right);
        EXPECT_EQ(downs[i].wParam, keys[i].key);
    }
    const auto chars = TraceOf(Msg::Char);
    ASSERT_EQ(chars.size(), 1u);
    EXPECT_EQ(chars[0].wParam, 0xE9u);
    // Losing the window's focus tells the focused child; getting it back restores it.
    Trace().clear();
    WindowEvent(top, SDL_WINDOWEVENT_FOCUS_LOST);
    WindowEvent(top, SDL_WINDOWEVENT_FOCUS_GAINED);
    Pump();
    ASSERT_EQ(Trace().size(), 2u);
    EXPECT_EQ(Trace()[0].message, Msg::KillFocus);
    EXPECT_EQ(Trace()[1].message, Msg::SetFocus);
    EXPECT_EQ(GetFocus(), right);
}

TEST_F(Gui2dWindows, PostedMessagesComeFirstThenQuitThenPaints) {
    InvalidateRect(top, nullptr, false);
    PostQuitMessage(3);
    PostMessage(left, Msg::Char, 'x', 0);
    Message m;
    ASSERT_TRUE(PeekMessage(&m, false)); // a look without taking
    EXPECT_EQ(m.message, Msg::Char);
    ASSERT_TRUE(PeekMessage(&m));
    EXPECT_EQ(m.message, Msg::Char);
    ASSERT_TRUE(PeekMessage(&m));
    EXPECT_EQ(m.message, Msg::Quit);
    EXPECT_EQ(m.wParam, 3u);
    ASSERT_TRUE(PeekMessage(&m));
    EXPECT_EQ(m.message, Msg::Paint);
    EXPECT_EQ(m.window, top);
    DispatchMessage(m);
    EXPECT_FALSE(PeekMessage(&m));
}

intptr_t IgnoresPaint(WindowHandle window, uint32_t message, uint64_t wParam, int64_t lParam) {
    return message == Msg::Paint ? 0 : DefWindowProc(window, message, wParam, lParam);
}

TEST_F(Gui2dWindows, AProcedureThatIgnoresAPaintIsNotAskedForever) {
    ASSERT_TRUE(RegisterWindowClass(WindowClass{"Lazy", &IgnoresPaint}));
    const WindowHandle lazy = CreateWindow("Lazy", u"", Style::Popup | Style::Visible, 0, 0, 0, 10, 10, 0);
    ASSERT_NE(lazy, 0u);
    int paints = 0;
    Message m;
    while (PeekMessage(&m) && paints < 10) {
        paints += m.message == Msg::Paint;
        DispatchMessage(m);
    }
    EXPECT_EQ(paints, 1);
}

TEST_F(Gui2dWindows, CursorAndTickAreThereToRead) {
    SetCursor(CursorKind::Wait);
    EXPECT_EQ(GetCursor(), CursorKind::Wait);
    SetCursor(CursorKind::Arrow);
    EXPECT_EQ(GetCursor(), CursorKind::Arrow);
    FakeTick() = 5000;
    EXPECT_EQ(GetTickCount(), 5000u);
    PostMessage(top, Msg::Char, 'a', 0);
    Message m;
    ASSERT_TRUE(PeekMessage(&m));
    EXPECT_EQ(m.time, 5000u);
}

} // namespace
