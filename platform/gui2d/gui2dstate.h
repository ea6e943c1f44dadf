#pragma once
// The window manager's process-wide state, created by Startup and destroyed by
// Shutdown. Internal to platform/gui2d.

#include "platform/gui2d/editcontrol.h"
#include "platform/gui2d/windowmanager.h"

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct SDL_Window;
struct SDL_Cursor;

namespace Platform::Gui2d {

struct WindowRecord {
    WindowHandle handle = 0;
    std::string className;
    WindowProc procedure = nullptr;
    CursorKind cursor = CursorKind::Arrow;
    std::u16string text;
    uint32_t style = 0;
    uint32_t exStyle = 0;
    WindowHandle parent = 0;
    std::vector<WindowHandle> children; // z-order, bottom first
    uint32_t id = 0;
    uintptr_t userData = 0;
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool visible = false;
    bool minimized = false;
    bool invalid = true;
    bool destroying = false;
    Bitmap framebuffer;
    DeviceContext paintDc;
    SDL_Window* sdlWindow = nullptr;
    std::unique_ptr<EditControl> edit;
};

struct GuiState {
    std::vector<WindowClass> classes;
    std::map<WindowHandle, std::unique_ptr<WindowRecord>> windows;
    WindowHandle nextHandle = 1;
    std::deque<Message> queue;
    bool quitPosted = false;
    int32_t quitCode = 0;
    WindowHandle focus = 0;
    WindowHandle focusBeforeDeactivation = 0;
    WindowHandle capture = 0;
    WindowHandle hover = 0;
    WindowHandle tracked = 0;
    Point cursor{0, 0};
    bool globalMouse = false; // the driver knows the desktop's cursor position
    bool leftDown = false;
    int64_t modifiers = 0;
    CursorKind cursorKind = CursorKind::Arrow;
    SDL_Cursor* cursors[4] = {};
    Bitmap composite;
};

GuiState* GetState();
WindowRecord* FindWindowRecord(WindowHandle handle);
void DestroyAllWindows();

} // namespace Platform::Gui2d
