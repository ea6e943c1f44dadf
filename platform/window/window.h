#pragma once
// The game's top-level windows and their messages. A window is named by a checked
// handle: once destroyed, every call on the handle (default processing, presentation,
// queries, a second destroy) does nothing and reports failure. Messages carry the
// ids and parameters the window procedure expects; the pump turns the system's events
// into them on the thread that created the window and hands keyboard, mouse, wheel
// and controller events to the input layer's snapshot.
//
// Back ends: SDL2 (the only place SDL's events are polled), and the headless one that
// keeps the same bookkeeping without a display; tests drive either through the
// Simulate calls, which travel the same road as the system's events.

#include <cstddef>
#include <cstdint>

namespace Platform::Window {

// 0 is never a window.
using Handle = uint32_t;
constexpr Handle kNoWindow = 0;

using WParam = uintptr_t;
using LParam = intptr_t;
using Result = intptr_t;

// Message ids.
constexpr uint32_t kWmCreate = 0x0001;
constexpr uint32_t kWmDestroy = 0x0002;
constexpr uint32_t kWmActivate = 0x0006;
constexpr uint32_t kWmClose = 0x0010;
constexpr uint32_t kWmQuit = 0x0012;
constexpr uint32_t kWmActivateApp = 0x001C;
constexpr uint32_t kWmChar = 0x0102;
constexpr uint32_t kWmSysCommand = 0x0112;

// Activation states (low word of kWmActivate's parameter).
constexpr WParam kWaInactive = 0;
constexpr WParam kWaActive = 1;

// System commands (kWmSysCommand's parameter).
constexpr WParam kScKeyMenu = 0xF100;
constexpr WParam kScScreenSave = 0xF140;
constexpr WParam kScMonitorPower = 0xF170;

using WindowProc = Result (*)(Handle window, uint32_t message, WParam wParam, LParam lParam);

struct Message {
    Handle window = kNoWindow;
    uint32_t message = 0;
    WParam wParam = 0;
    LParam lParam = 0;
};

enum class Backend : int32_t { kSdl = 0, kHeadless = 1 };

// Starts the window system (SDL's video and game-controller subsystems and the input
// layer's SDL back end) on the calling thread, which then owns windows and the pump.
// Asking for SDL where no display can be opened falls back to headless; the answer is
// the back end in use. Nested calls only count.
Backend Initialise(Backend wanted);
void Shutdown();
bool IsInitialised();
Backend GetBackend();

// Creates and shows a window; the procedure receives kWmCreate before this returns.
// kNoWindow on failure.
Handle CreateMainWindow(const char* title, int32_t x, int32_t y, int32_t width, int32_t height, WindowProc proc);
// False for a handle that names no live window (a second destroy included).
bool DestroyWindow(Handle window);
bool IsWindow(Handle window);
// Whether the window is minimised; false for a dead handle.
bool IsIconic(Handle window);
// The presentation of a frame; false for a dead handle.
bool Present(Handle window);
// Default processing: answers 0. kWmClose destroys the window (through the checked
// handle, so a second close does nothing).
Result DefWindowProc(Handle window, uint32_t message, WParam wParam, LParam lParam);

// Queues kWmQuit with the exit code for the pump.
void PostQuitMessage(int32_t exitCode);
// Queues a message for the window's procedure.
bool PostMessage(Handle window, uint32_t message, WParam wParam, LParam lParam);
// Never blocks: turns pending system events into messages and removes the next one.
bool PeekMessage(Message* message);
// Runs the window's procedure (default processing for a dead handle).
Result DispatchMessage(const Message& message);

// The cursor display count (shown at 0 and above) drives the system cursor; applied by
// the pump on the window thread.
void ApplyCursorCount(int32_t count);
// Whether the screen saver is held off (while a window of the game is active).
bool IsScreenSaverHeldOff();

// Tests and tools: events as the system would send them, taken up by the next pump.
void SimulateFocus(Handle window, bool gained);
void SimulateClose(Handle window);
void SimulateMinimised(Handle window, bool minimised);
void SimulateText(Handle window, const char* utf8);
void SimulateQuit();

// UTF-8 to code points; a malformed sequence gives U+FFFD for its first byte. Returns
// the code points written (at most capacity).
size_t DecodeUtf8(const char* text, uint32_t* codePoints, size_t capacity);

} // namespace Platform::Window
