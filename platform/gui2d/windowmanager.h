#pragma once
// Windows, messages and painting. Every top-level window is a borderless SDL window
// whose client area is exactly the asked size; child windows are rectangles with
// framebuffers of their own, composited in z-order into their top-level window when it
// is presented. The layer keeps its own message queue and is the only SDL event loop
// of the program.

#include "platform/gui2d/gui2d.h"
#include "platform/gui2d/surface.h"

#include <cstdint>
#include <string>

namespace Platform::Gui2d {

// Message numbers.
namespace Msg {
constexpr uint32_t Create = 0x0001;
constexpr uint32_t Destroy = 0x0002;
constexpr uint32_t Move = 0x0003;
constexpr uint32_t Size = 0x0005;
constexpr uint32_t SetFocus = 0x0007;     // wParam: the window that lost the focus
constexpr uint32_t KillFocus = 0x0008;    // wParam: the window that gets the focus
constexpr uint32_t SetText = 0x000C;      // lParam: const char16_t*, terminated
constexpr uint32_t GetText = 0x000D;      // wParam: buffer size in characters, lParam: char16_t*
constexpr uint32_t GetTextLength = 0x000E;
constexpr uint32_t Paint = 0x000F;
constexpr uint32_t Close = 0x0010;
constexpr uint32_t Quit = 0x0012;         // wParam: exit code
constexpr uint32_t SetFont = 0x0030;      // wParam: Font*, lParam: redraw
constexpr uint32_t NcHitTest = 0x0084;
constexpr uint32_t GetDlgCode = 0x0087;
constexpr uint32_t KeyDown = 0x0100;      // wParam: virtual key, lParam: KeyFlag bits
constexpr uint32_t KeyUp = 0x0101;
constexpr uint32_t Char = 0x0102;         // wParam: one code point
constexpr uint32_t Command = 0x0111;      // wParam: id | notification << 16, lParam: child window
constexpr uint32_t CtlColorEdit = 0x0133; // wParam: DeviceContext*, lParam: the edit; answer: Brush* or 0
constexpr uint32_t MouseMove = 0x0200;    // wParam: MouseKey bits, lParam: x | y << 16 (signed 16-bit)
constexpr uint32_t LButtonDown = 0x0201;
constexpr uint32_t LButtonUp = 0x0202;
constexpr uint32_t MouseWheel = 0x020A;   // wParam: MouseKey bits | delta << 16 (signed), lParam: screen point
constexpr uint32_t CaptureChanged = 0x0215; // lParam: the window that takes the capture or 0
constexpr uint32_t MouseLeave = 0x02A3;
constexpr uint32_t Cut = 0x0300;
constexpr uint32_t Copy = 0x0301;
constexpr uint32_t Paste = 0x0302;
// Edit control messages.
constexpr uint32_t EditGetSel = 0x00B0;   // answer: start | end << 16
constexpr uint32_t EditSetSel = 0x00B1;   // wParam start, lParam end; (0, -1) selects all, start -1 none
constexpr uint32_t EditLimitText = 0x00C5; // wParam: most characters typing may reach, 0 for no limit
constexpr uint32_t EditSetPasswordChar = 0x00CC; // wParam: the character shown, 0 for the text itself
constexpr uint32_t EditGetPasswordChar = 0x00D2;
} // namespace Msg

// Notification codes in the high word of a Command's wParam.
constexpr uint32_t kEditChange = 0x0300;
// Command id Enter sends to the dialog window.
constexpr uint32_t kIdOk = 1;
// Answer of a hit test: the whole window is client area.
constexpr intptr_t kHitClient = 1;

namespace DlgCode {
constexpr intptr_t WantArrows = 0x01;
constexpr intptr_t WantTab = 0x02;
constexpr intptr_t WantAllKeys = 0x04;
constexpr intptr_t HasSetSel = 0x08;
constexpr intptr_t WantChars = 0x80;
} // namespace DlgCode

namespace MouseKey {
constexpr uint64_t Left = 0x01;
constexpr uint64_t Shift = 0x04;
constexpr uint64_t Control = 0x08;
} // namespace MouseKey

namespace KeyFlag {
constexpr int64_t Shift = 0x01;
constexpr int64_t Control = 0x02;
} // namespace KeyFlag

// Virtual-key codes; digits and letters are their ASCII codes ('0'..'9', 'A'..'Z').
namespace Key {
constexpr uint32_t Backspace = 8;
constexpr uint32_t Tab = 9;
constexpr uint32_t Return = 13;
constexpr uint32_t Shift = 16;
constexpr uint32_t Control = 17;
constexpr uint32_t Escape = 27;
constexpr uint32_t Space = 32;
constexpr uint32_t PageUp = 33;
constexpr uint32_t PageDown = 34;
constexpr uint32_t End = 35;
constexpr uint32_t Home = 36;
constexpr uint32_t Left = 37;
constexpr uint32_t Up = 38;
constexpr uint32_t Right = 39;
constexpr uint32_t Down = 40;
constexpr uint32_t Delete = 46;
} // namespace Key

namespace Style {
constexpr uint32_t Popup = 0x80000000u;
constexpr uint32_t Child = 0x40000000u;
constexpr uint32_t Visible = 0x10000000u;
constexpr uint32_t ClipSiblings = 0x04000000u;
constexpr uint32_t ClipChildren = 0x02000000u;
constexpr uint32_t SysMenu = 0x00080000u;
constexpr uint32_t ThickFrame = 0x00040000u;
constexpr uint32_t TabStop = 0x00010000u;
constexpr uint32_t EditPassword = 0x0020u;
constexpr uint32_t EditAutoHScroll = 0x0080u;
} // namespace Style

namespace ExStyle {
constexpr uint32_t ControlParent = 0x00010000u;
} // namespace ExStyle

enum class ShowCommand { Hide, Show, Minimize, Restore };
enum class CursorKind { Arrow, Wait, IBeam, Hand };

// The class name of the layer's own single-line edit control.
constexpr const char* kEditClassName = "EDIT";

using WindowProc = intptr_t (*)(WindowHandle window, uint32_t message, uint64_t wParam, int64_t lParam);

struct WindowClass {
    std::string name; // compared without case
    WindowProc procedure = nullptr;
    CursorKind cursor = CursorKind::Arrow;
};

struct Message {
    WindowHandle window = 0;
    uint32_t message = 0;
    uint64_t wParam = 0;
    int64_t lParam = 0;
    uint32_t time = 0;
};

struct PaintInfo {
    DeviceContext* dc = nullptr; // draws into the window's framebuffer until EndPaint
    Rect paint{};                // the invalid area
};

inline int64_t MakePointParam(int32_t x, int32_t y) {
    return int64_t(uint16_t(int16_t(x))) | (int64_t(uint16_t(int16_t(y))) << 16);
}
inline int32_t PointParamX(int64_t lParam) { return int16_t(uint16_t(lParam & 0xFFFF)); }
inline int32_t PointParamY(int64_t lParam) { return int16_t(uint16_t((lParam >> 16) & 0xFFFF)); }

// Classes. False when the name is taken or the procedure is missing.
bool RegisterWindowClass(const WindowClass& windowClass);
bool IsWindowClassRegistered(const std::string& name);

// A top-level window (no parent) or a child of parent. Hidden unless the style has
// Visible. 0 (logged) for an unknown class, a bad parent or an SDL failure.
WindowHandle CreateWindow(const std::string& className, const std::u16string& text, uint32_t style,
                          uint32_t exStyle, int32_t x, int32_t y, int32_t width, int32_t height, WindowHandle parent,
                          uint32_t id = 0);
// Sends Destroy to the window, then to its children; the handles are dead afterwards.
bool DestroyWindow(WindowHandle window);
bool IsWindow(WindowHandle window);
WindowHandle GetParent(WindowHandle window);
uint32_t GetWindowId(WindowHandle window);
uint32_t GetWindowStyle(WindowHandle window);

// Per-window value of the program's (its component pointer).
uintptr_t SetWindowUserData(WindowHandle window, uintptr_t value);
uintptr_t GetWindowUserData(WindowHandle window);
// Subclassing: installs a procedure and returns the previous one (null on failure).
WindowProc SetWindowProc(WindowHandle window, WindowProc procedure);
intptr_t CallWindowProc(WindowProc procedure, WindowHandle window, uint32_t message, uint64_t wParam,
                        int64_t lParam);
// The default answers: Close destroys, NcHitTest is client area, Paint validates, the
// text messages keep the window text.
intptr_t DefWindowProc(WindowHandle window, uint32_t message, uint64_t wParam, int64_t lParam);

// 0 for an unknown window.
intptr_t SendMessage(WindowHandle window, uint32_t message, uint64_t wParam, int64_t lParam);
bool PostMessage(WindowHandle window, uint32_t message, uint64_t wParam, int64_t lParam);
void PostQuitMessage(int32_t exitCode);
// Pumps SDL once, then takes the next message: posted ones first, then the quit
// message, then a paint for a window that needs one. Never blocks.
bool PeekMessage(Message* message, bool remove = true);
// Characters arrive as Char messages of their own; kept for the loop's shape.
bool TranslateMessage(const Message& message);
intptr_t DispatchMessage(const Message& message);
// Dialog navigation for the dialog window and its children: Tab and Shift+Tab move
// the focus over the visible tab-stop children, Enter sends Command kIdOk to the
// dialog. True when the message was taken.
bool IsDialogMessage(WindowHandle dialog, const Message& message);
// The modifier keys of the key message being dispatched (KeyFlag bits).
int64_t GetKeyModifiers();

// Answers whether the window was visible before (false for a dead handle too).
bool ShowWindow(WindowHandle window, ShowCommand command);
bool IsWindowVisible(WindowHandle window); // its own flag and every parent's
bool IsMinimized(WindowHandle window);
// Position (screen for a top-level window, parent client for a child) and client size.
bool SetWindowPos(WindowHandle window, int32_t x, int32_t y, int32_t width, int32_t height);
bool MoveWindow(WindowHandle window, int32_t x, int32_t y, int32_t width, int32_t height, bool repaint);
bool GetWindowRect(WindowHandle window, Rect* rect); // screen coordinates; no frame
bool GetClientRect(WindowHandle window, Rect* rect);
bool SetWindowText(WindowHandle window, const std::u16string& text);
std::u16string GetWindowText(WindowHandle window);

// Painting: invalidate (null: the whole client area) and paint now or at the next peek.
bool InvalidateRect(WindowHandle window, const Rect* rect, bool erase);
bool UpdateWindow(WindowHandle window);
DeviceContext* BeginPaint(WindowHandle window, PaintInfo* info);
// Ends the paint and presents the window's top-level window.
bool EndPaint(WindowHandle window, const PaintInfo* info);
// A per-pixel-alpha ("layered") window's picture, painted by the caller into its own
// surface: copied in and presented opaque, since no page needs a see-through window.
bool UpdateLayeredWindow(WindowHandle window, const DeviceContext& source);
// The top-level window's picture as presented: its framebuffer with the visible
// children composited in z-order. Tests read screenshots through it.
bool ReadWindowPixels(WindowHandle window, Bitmap* pixels);

// Focus, capture and the mouse.
WindowHandle SetFocus(WindowHandle window); // 0 clears; answers the previous focus
WindowHandle GetFocus();
WindowHandle SetCapture(WindowHandle window);
bool ReleaseCapture();
WindowHandle GetCapture();
// One MouseLeave when the cursor next leaves the window's client area.
bool TrackMouseLeave(WindowHandle window);
bool GetCursorPos(Point* point);
void SetCursor(CursorKind kind);
CursorKind GetCursor();
WindowHandle GetActiveWindow();

// The SDL window id behind a top-level window (0 for a child), for tests that inject
// SDL events.
uint32_t GetSystemWindowId(WindowHandle window);

} // namespace Platform::Gui2d
