#pragma once
// The graphics layer's start-up and shutdown, its window table and the main window's
// message pump.
//
// Init starts the window system on the graphic thread (the first task thread, which
// then owns the windows and pumps their messages): its initialisation task runs there
// in the Graphic role, calls the application's CreateMainWindow, and Init returns once
// that task has finished. The pump runs inside the graphic frame on the same thread.

#include "platform/window/window.h"

#include <cstdint>

namespace System {
class TaskThread;
}

namespace Graphic {

class GraphicManager;

// Four window handles (entry 0 the main window) and the graphics manager.
struct WindowTable {
    static constexpr uint32_t kWindowCount = 4;
    Platform::Window::Handle windows[kWindowCount] = {};
    GraphicManager* manager = nullptr;
};
WindowTable& GetWindowTable();
// False for an index past the table.
bool SetWindow(uint32_t index, Platform::Window::Handle window);
Platform::Window::Handle GetWindow(uint32_t index);
inline Platform::Window::Handle GetMainWindow() { return GetWindow(0); }

// The graphics start-up. mode 1 is the game's; graphicThread null runs the
// initialisation task on the calling thread (tools and tests). The window system uses
// SDL unless $KV_HEADLESS_WINDOW is set or no display opens. True once the main
// window exists (false: the application made no window; the start-up goes on without).
bool Init(int32_t mode, System::TaskThread* graphicThread);
// The graphics hardware layer: the display device and the graphics manager, on the
// graphic thread (the application's CreateMainWindow calls it after the window exists).
void InitGraphicHardware();
bool IsGraphicsInitialised();
// Releases the device and the window system. Only after Init, on the thread that ends
// the program once the frames have stopped; a second call does nothing.
void ShutdownGraphics();

// The main window's message pump: never blocks; kWmQuit sets the quit flag, every other
// message goes to its window's procedure. Nothing before Init.
void PumpMessages();

} // namespace Graphic
