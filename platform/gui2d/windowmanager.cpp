#include "platform/gui2d/windowmanager.h"

#include "platform/gui2d/editcontrol.h"
#include "platform/gui2d/gui2dstate.h"

#include <SDL.h>
#include <utility>

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace Platform::Gui2d {

namespace {

// Wheel delta of one notch.
constexpr int32_t kWheelDelta = 120;

WindowRecord* Find(WindowHandle handle) {
    GuiState* state = GetState();
    if (!state || handle == 0)
        return nullptr;
    auto it = state->windows.find(handle);
    return it == state->windows.end() ? nullptr : it->second.get();
}

WindowClass* FindClass(const std::string& name) {
    GuiState* state = GetState();
    if (!state)
        return nullptr;
    for (WindowClass& c : state->classes)
        if (strcasecmp(c.name.c_str(), name.c_str()) == 0)
            return &c;
    return nullptr;
}

WindowRecord* TopLevelOf(WindowRecord* record) {
    while (record && record->parent)
        record = Find(record->parent);
    return record;
}

Point ScreenOrigin(const WindowRecord* record) {
    Point origin{0, 0};
    while (record) {
        origin.x += record->x;
        origin.y += record->y;
        record = record->parent ? Find(record->parent) : nullptr;
    }
    return origin;
}

bool IsSelfOrDescendant(WindowHandle ancestor, WindowHandle window) {
    for (WindowRecord* r = Find(window); r; r = Find(r->parent))
        if (r->handle == ancestor)
            return true;
    return false;
}

// Deepest visible child of record under the client point, or record itself.
WindowRecord* ChildAt(WindowRecord* record, Point point) {
    for (auto it = record->children.rbegin(); it != record->children.rend(); ++it) {
        WindowRecord* child = Find(*it);
        if (!child || !child->visible)
            continue;
        if (point.x >= child->x && point.x < child->x + child->width && point.y >= child->y &&
            point.y < child->y + child->height)
            return ChildAt(child, Point{point.x - child->x, point.y - child->y});
    }
    return record;
}

WindowRecord* TopLevelBySystemId(uint32_t id) {
    GuiState* state = GetState();
    for (auto& [handle, record] : state->windows)
        if (!record->parent && record->sdlWindow && SDL_GetWindowID(record->sdlWindow) == id)
            return record.get();
    return nullptr;
}

void ResizeFramebuffer(WindowRecord* record) {
    record->framebuffer.Reset(std::max(1, record->width), std::max(1, record->height));
    record->invalid = true;
}

void CompositeChildren(const WindowRecord* record, Bitmap& target, Point origin, const Rect& clip) {
    for (WindowHandle handle : record->children) {
        const WindowRecord* child = Find(handle);
        if (!child || !child->visible || child->framebuffer.IsEmpty())
            continue;
        const Point at{origin.x + child->x, origin.y + child->y};
        Rect childClip{std::max(clip.left, at.x), std::max(clip.top, at.y),
                       std::min(clip.right, at.x + child->width), std::min(clip.bottom, at.y + child->height)};
        if (childClip.right <= childClip.left || childClip.bottom <= childClip.top)
            continue;
        DeviceContext to(&target);
        to.SetClipRect(&childClip);
        const DeviceContext from(const_cast<Bitmap*>(&child->framebuffer));
        BitBlt(to, at.x, at.y, child->width, child->height, from, 0, 0);
        CompositeChildren(child, target, at, childClip);
    }
}

bool Composite(const WindowRecord* top, Bitmap* pixels) {
    if (top->framebuffer.IsEmpty())
        return false;
    *pixels = top->framebuffer;
    CompositeChildren(top, *pixels, Point{0, 0}, Rect{0, 0, pixels->GetWidth(), pixels->GetHeight()});
    return true;
}

void Present(WindowRecord* top) {
    if (!top || !top->sdlWindow)
        return;
    GuiState* state = GetState();
    if (!Composite(top, &state->composite))
        return;
    SDL_Surface* surface = SDL_GetWindowSurface(top->sdlWindow);
    if (!surface)
        return;
    const int w = std::min(surface->w, state->composite.GetWidth());
    const int h = std::min(surface->h, state->composite.GetHeight());
    if (SDL_MUSTLOCK(surface))
        SDL_LockSurface(surface);
    SDL_ConvertPixels(w, h, SDL_PIXELFORMAT_ARGB8888, state->composite.GetBits(), state->composite.GetWidth() * 4,
                      surface->format->format, surface->pixels, surface->pitch);
    if (SDL_MUSTLOCK(surface))
        SDL_UnlockSurface(surface);
    SDL_UpdateWindowSurface(top->sdlWindow);
}

void SetHover(GuiState* state, WindowHandle hover) {
    if (state->tracked && state->tracked != hover) {
        const WindowHandle tracked = state->tracked;
        state->tracked = 0;
        PostMessage(tracked, Msg::MouseLeave, 0, 0);
    }
    state->hover = hover;
}

uint32_t MapKey(SDL_Keycode key) {
    if (key >= SDLK_0 && key <= SDLK_9)
        return uint32_t('0' + (key - SDLK_0));
    if (key >= SDLK_a && key <= SDLK_z)
        return uint32_t('A' + (key - SDLK_a));
    switch (key) {
    case SDLK_BACKSPACE: return Key::Backspace;
    case SDLK_TAB: return Key::Tab;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return Key::Return;
    case SDLK_ESCAPE: return Key::Escape;
    case SDLK_SPACE: return Key::Space;
    case SDLK_PAGEUP: return Key::PageUp;
    case SDLK_PAGEDOWN: return Key::PageDown;
    case SDLK_END: return Key::End;
    case SDLK_HOME: return Key::Home;
    case SDLK_LEFT: return Key::Left;
    case SDLK_UP: return Key::Up;
    case SDLK_RIGHT: return Key::Right;
    case SDLK_DOWN: return Key::Down;
    case SDLK_DELETE: return Key::Delete;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return Key::Shift;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return Key::Control;
    default: return 0;
    }
}

int64_t KeyFlags(uint16_t mod) {
    return ((mod & KMOD_SHIFT) ? KeyFlag::Shift : 0) | ((mod & KMOD_CTRL) ? KeyFlag::Control : 0);
}

uint64_t MouseKeys(GuiState* state) {
    return (state->leftDown ? MouseKey::Left : 0) | ((state->modifiers & KeyFlag::Shift) ? MouseKey::Shift : 0) |
           ((state->modifiers & KeyFlag::Control) ? MouseKey::Control : 0);
}

// Mouse events go to the capture window or to the child under the cursor.
void RouteMouse(GuiState* state, WindowRecord* top, Point client, uint32_t message, int32_t wheel) {
    const Point screen{top->x + client.x, top->y + client.y};
    state->cursor = screen;
    WindowRecord* under = ChildAt(top, client);
    SetHover(state, under->handle);
    WindowRecord* target = state->capture ? Find(state->capture) : under;
    if (!target)
        target = under;
    if (message == Msg::MouseWheel) {
        PostMessage(target->handle, message, MouseKeys(state) | (uint64_t(uint16_t(int16_t(wheel))) << 16),
                    MakePointParam(screen.x, screen.y));
        return;
    }
    const Point origin = ScreenOrigin(target);
    PostMessage(target->handle, message, MouseKeys(state), MakePointParam(screen.x - origin.x, screen.y - origin.y));
}

void PostChars(WindowHandle target, const char* text) {
    const std::u16string wide = Utf8ToUtf16(text);
    for (size_t i = 0; i < wide.size(); ++i) {
        char32_t c = wide[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < wide.size()) {
            c = 0x10000 + ((c - 0xD800) << 10) + (wide[i + 1] - 0xDC00);
            ++i;
        }
        PostMessage(target, Msg::Char, c, 0);
    }
}

void TranslateEvent(GuiState* state, const SDL_Event& event) {
    switch (event.type) {
    case SDL_MOUSEMOTION:
        if (WindowRecord* top = TopLevelBySystemId(event.motion.windowID))
            RouteMouse(state, top, Point{event.motion.x, event.motion.y}, Msg::MouseMove, 0);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (event.button.button != SDL_BUTTON_LEFT)
            break;
        if (WindowRecord* top = TopLevelBySystemId(event.button.windowID)) {
            const bool down = event.type == SDL_MOUSEBUTTONDOWN;
            state->leftDown = down;
            RouteMouse(state, top, Point{event.button.x, event.button.y}, down ? Msg::LButtonDown : Msg::LButtonUp,
                       0);
        }
        break;
    case SDL_MOUSEWHEEL:
        if (WindowRecord* top = TopLevelBySystemId(event.wheel.windowID)) {
            int32_t notches = event.wheel.y;
            if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
                notches = -notches;
            if (notches != 0)
                RouteMouse(state, top, Point{state->cursor.x - top->x, state->cursor.y - top->y}, Msg::MouseWheel,
                           notches * kWheelDelta);
        }
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        state->modifiers = KeyFlags(event.key.keysym.mod);
        const uint32_t key = MapKey(event.key.keysym.sym);
        if (key != 0 && state->focus)
            PostMessage(state->focus, event.type == SDL_KEYDOWN ? Msg::KeyDown : Msg::KeyUp, key, state->modifiers);
        break;
    }
    case SDL_TEXTINPUT:
        if (state->focus)
            PostChars(state->focus, event.text.text);
        break;
    case SDL_WINDOWEVENT: {
        WindowRecord* top = TopLevelBySystemId(event.window.windowID);
        if (!top)
            break;
        switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE: PostMessage(top->handle, Msg::Close, 0, 0); break;
        case SDL_WINDOWEVENT_LEAVE: SetHover(state, 0); break;
        case SDL_WINDOWEVENT_EXPOSED: Present(top); break;
        case SDL_WINDOWEVENT_MOVED:
            top->x = event.window.data1;
            top->y = event.window.data2;
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            if (state->focus && IsSelfOrDescendant(top->handle, state->focus)) {
                state->focusBeforeDeactivation = state->focus;
                SetFocus(0);
            }
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            if (!state->focus && IsSelfOrDescendant(top->handle, state->focusBeforeDeactivation))
                SetFocus(state->focusBeforeDeactivation);
            state->focusBeforeDeactivation = 0;
            break;
        default: break;
        }
        break;
    }
    default: break;
    }
}

void PumpEvents(GuiState* state) {
    SDL_Event event;
    while (SDL_PollEvent(&event))
        TranslateEvent(state, event);
}

void DestroyRecursive(GuiState* state, WindowHandle handle) {
    WindowRecord* record = Find(handle);
    if (!record || record->destroying)
        return;
    record->destroying = true;
    SendMessage(handle, Msg::Destroy, 0, 0);
    const std::vector<WindowHandle> children = record->children;
    for (WindowHandle child : children)
        DestroyRecursive(state, child);
    if (state->focus == handle)
        state->focus = 0;
    if (state->capture == handle) {
        state->capture = 0;
        SDL_CaptureMouse(SDL_FALSE);
    }
    if (state->tracked == handle)
        state->tracked = 0;
    if (state->hover == handle)
        state->hover = 0;
    if (WindowRecord* parent = Find(record->parent)) {
        auto& list = parent->children;
        list.erase(std::remove(list.begin(), list.end(), handle), list.end());
    }
    if (record->sdlWindow)
        SDL_DestroyWindow(record->sdlWindow);
    state->windows.erase(handle);
}

} // namespace

WindowRecord* FindWindowRecord(WindowHandle handle) {
    return Find(handle);
}

bool RegisterWindowClass(const WindowClass& windowClass) {
    GuiState* state = GetState();
    if (!state || !windowClass.procedure || windowClass.name.empty() || FindClass(windowClass.name))
        return false;
    state->classes.push_back(windowClass);
    return true;
}

bool IsWindowClassRegistered(const std::string& name) {
    return FindClass(name) != nullptr;
}

WindowHandle CreateWindow(const std::string& className, const std::u16string& text, uint32_t style,
                          uint32_t exStyle, int32_t x, int32_t y, int32_t width, int32_t height, WindowHandle parent,
                          uint32_t id) {
    GuiState* state = GetState();
    if (!state)
        return 0;
    const WindowClass* windowClass = FindClass(className);
    if (!windowClass) {
        Log(LogLevel::Error, "window: class \"%s\" is not registered", className.c_str());
        return 0;
    }
    WindowRecord* parentRecord = nullptr;
    if (parent) {
        parentRecord = Find(parent);
        if (!parentRecord) {
            Log(LogLevel::Error, "window: parent %u does not exist", parent);
            return 0;
        }
    }
    auto record = std::make_unique<WindowRecord>();
    record->handle = state->nextHandle++;
    record->className = windowClass->name;
    record->procedure = windowClass->procedure;
    record->cursor = windowClass->cursor;
    record->text = text;
    record->style = style;
    record->exStyle = exStyle;
    record->parent = parent;
    record->id = id;
    record->x = x;
    record->y = y;
    record->width = std::max(0, width);
    record->height = std::max(0, height);
    record->visible = (style & Style::Visible) != 0;
    if (strcasecmp(className.c_str(), kEditClassName) == 0) {
        record->edit = std::make_unique<EditControl>();
        if (style & Style::EditPassword)
            record->edit->passwordChar = u'*';
    }
    if (!parentRecord) {
        // Borderless: the client area is exactly the asked size.
        record->sdlWindow = SDL_CreateWindow(Utf16ToUtf8(text).c_str(), x, y, std::max(1, width), std::max(1, height),
                                             SDL_WINDOW_BORDERLESS | (record->visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN));
        if (!record->sdlWindow) {
            Log(LogLevel::Error, "window: SDL cannot create a window: %s", SDL_GetError());
            return 0;
        }
    }
    ResizeFramebuffer(record.get());
    const WindowHandle handle = record->handle;
    state->windows.emplace(handle, std::move(record));
    if (parentRecord)
        parentRecord->children.push_back(handle);
    SendMessage(handle, Msg::Create, 0, 0);
    return IsWindow(handle) ? handle : 0;
}

bool DestroyWindow(WindowHandle window) {
    GuiState* state = GetState();
    WindowRecord* record = Find(window);
    if (!record || record->destroying)
        return false;
    WindowRecord* top = record->parent ? TopLevelOf(record) : nullptr;
    DestroyRecursive(state, window);
    if (top)
        Present(top);
    return true;
}

bool IsWindow(WindowHandle window) {
    return Find(window) != nullptr;
}

WindowHandle GetParent(WindowHandle window) {
    WindowRecord* record = Find(window);
    return record ? record->parent : 0;
}

uint32_t GetWindowId(WindowHandle window) {
    WindowRecord* record = Find(window);
    return record ? record->id : 0;
}

uint32_t GetWindowStyle(WindowHandle window) {
    WindowRecord* record = Find(window);
    return record ? record->style : 0;
}

uintptr_t SetWindowUserData(WindowHandle window, uintptr_t value) {
    WindowRecord* record = Find(window);
    return record ? std::exchange(record->userData, value) : 0;
}

uintptr_t GetWindowUserData(WindowHandle window) {
    WindowRecord* record = Find(window);
    return record ? record->userData : 0;
}

WindowProc SetWindowProc(WindowHandle window, WindowProc procedure) {
    WindowRecord* record = Find(window);
    if (!record || !procedure)
        return nullptr;
    return std::exchange(record->procedure, procedure);
}

intptr_t CallWindowProc(WindowProc procedure, WindowHandle window, uint32_t message, uint64_t wParam,
                        int64_t lParam) {
    if (!procedure || !IsWindow(window))
        return 0;
    return procedure(window, message, wParam, lParam);
}

intptr_t DefWindowProc(WindowHandle window, uint32_t message, uint64_t wParam, int64_t lParam) {
    WindowRecord* record = Find(window);
    if (!record)
        return 0;
    switch (message) {
    case Msg::Close: DestroyWindow(window); return 0;
    case Msg::NcHitTest: return kHitClient;
    case Msg::Paint: {
        PaintInfo info;
        BeginPaint(window, &info);
        EndPaint(window, &info);
        return 0;
    }
    case Msg::SetText:
        record->text = lParam ? std::u16string(reinterpret_cast<const char16_t*>(lParam)) : std::u16string();
        if (record->sdlWindow)
            SDL_SetWindowTitle(record->sdlWindow, Utf16ToUtf8(record->text).c_str());
        return 1;
    case Msg::GetTextLength: return intptr_t(record->text.size());
    case Msg::GetText: {
        if (wParam == 0 || lParam == 0)
            return 0;
        const size_t n = std::min<size_t>(wParam - 1, record->text.size());
        char16_t* out = reinterpret_cast<char16_t*>(lParam);
        std::copy_n(record->text.data(), n, out);
        out[n] = 0;
        return intptr_t(n);
    }
    default: return 0;
    }
}

intptr_t SendMessage(WindowHandle window, uint32_t message, uint64_t wParam, int64_t lParam) {
    WindowRecord* record = Find(window);
    if (!record)
        return 0;
    return record->procedure(window, message, wParam, lParam);
}

bool PostMessage(WindowHandle window, uint32_t message, uint64_t wParam, int64_t lParam) {
    GuiState* state = GetState();
    if (!state || (window != 0 && !Find(window)))
        return false;
    state->queue.push_back(Message{window, message, wParam, lParam, GetTickCount()});
    return true;
}

void PostQuitMessage(int32_t exitCode) {
    GuiState* state = GetState();
    if (!state)
        return;
    state->quitPosted = true;
    state->quitCode = exitCode;
}

bool PeekMessage(Message* message, bool remove) {
    GuiState* state = GetState();
    if (!state || !message)
        return false;
    PumpEvents(state);
    while (!state->queue.empty()) {
        Message next = state->queue.front();
        if (remove)
            state->queue.pop_front();
        // A message posted to a window that died in the meantime is dropped.
        if (next.window != 0 && !Find(next.window)) {
            if (!remove)
                state->queue.pop_front();
            continue;
        }
        *message = next;
        return true;
    }
    if (state->quitPosted) {
        if (remove)
            state->quitPosted = false;
        *message = Message{0, Msg::Quit, uint64_t(int64_t(state->quitCode)), 0, GetTickCount()};
        return true;
    }
    for (auto& [handle, record] : state->windows) {
        if (record->invalid && record->visible && !record->destroying) {
            *message = Message{handle, Msg::Paint, 0, 0, GetTickCount()};
            return true;
        }
    }
    return false;
}

bool TranslateMessage(const Message&) {
    return false;
}

intptr_t DispatchMessage(const Message& message) {
    GuiState* state = GetState();
    if (!state || message.window == 0)
        return 0;
    if (message.message == Msg::KeyDown || message.message == Msg::KeyUp)
        state->modifiers = message.lParam & (KeyFlag::Shift | KeyFlag::Control);
    const intptr_t result = SendMessage(message.window, message.message, message.wParam, message.lParam);
    // A procedure that ignores a paint would otherwise be asked again on every peek
    // and the loop would never run dry.
    if (message.message == Msg::Paint)
        if (WindowRecord* record = Find(message.window))
            record->invalid = false;
    return result;
}

int64_t GetKeyModifiers() {
    GuiState* state = GetState();
    return state ? state->modifiers : 0;
}

bool IsDialogMessage(WindowHandle dialog, const Message& message) {
    GuiState* state = GetState();
    WindowRecord* dialogRecord = Find(dialog);
    if (!state || !dialogRecord || message.message != Msg::KeyDown || !IsSelfOrDescendant(dialog, message.window))
        return false;
    const intptr_t code = SendMessage(message.window, Msg::GetDlgCode, message.wParam, 0);
    if (message.wParam == Key::Tab && !(code & (DlgCode::WantTab | DlgCode::WantAllKeys))) {
        std::vector<WindowHandle> stops;
        for (WindowHandle child : dialogRecord->children) {
            WindowRecord* r = Find(child);
            if (r && r->visible && (r->style & Style::TabStop))
                stops.push_back(child);
        }
        if (stops.empty())
            return true;
        const bool backwards = (message.lParam & KeyFlag::Shift) != 0;
        auto at = std::find(stops.begin(), stops.end(), state->focus);
        size_t index;
        if (at == stops.end())
            index = backwards ? stops.size() - 1 : 0;
        else
            index = backwards ? (size_t(at - stops.begin()) + stops.size() - 1) % stops.size()
                              : (size_t(at - stops.begin()) + 1) % stops.size();
        const WindowHandle next = stops[index];
        SetFocus(next);
        if (SendMessage(next, Msg::GetDlgCode, 0, 0) & DlgCode::HasSetSel)
            SendMessage(next, Msg::EditSetSel, 0, -1);
        return true;
    }
    if (message.wParam == Key::Return && !(code & DlgCode::WantAllKeys)) {
        SendMessage(dialog, Msg::Command, kIdOk, 0);
        return true;
    }
    return false;
}

bool ShowWindow(WindowHandle window, ShowCommand command) {
    WindowRecord* record = Find(window);
    if (!record)
        return false;
    const bool wasVisible = record->visible;
    switch (command) {
    case ShowCommand::Hide:
        record->visible = false;
        if (record->sdlWindow)
            SDL_HideWindow(record->sdlWindow);
        if (GetState()->focus && IsSelfOrDescendant(window, GetState()->focus))
            SetFocus(record->parent);
        break;
    case ShowCommand::Show:
        record->visible = true;
        if (record->sdlWindow)
            SDL_ShowWindow(record->sdlWindow);
        break;
    case ShowCommand::Minimize:
        record->visible = true;
        record->minimized = true;
        if (record->sdlWindow) {
            SDL_ShowWindow(record->sdlWindow);
            SDL_MinimizeWindow(record->sdlWindow);
        }
        break;
    case ShowCommand::Restore:
        record->visible = true;
        record->minimized = false;
        if (record->sdlWindow) {
            SDL_ShowWindow(record->sdlWindow);
            SDL_RestoreWindow(record->sdlWindow);
        }
        break;
    }
    if (record->visible && !wasVisible)
        record->invalid = true;
    if (record->parent && wasVisible != record->visible)
        Present(TopLevelOf(record));
    return wasVisible;
}

bool IsWindowVisible(WindowHandle window) {
    WindowRecord* record = Find(window);
    if (!record)
        return false;
    for (; record; record = Find(record->parent))
        if (!record->visible)
            return false;
    return true;
}

bool IsMinimized(WindowHandle window) {
    WindowRecord* record = Find(window);
    return record && record->minimized;
}

bool MoveWindow(WindowHandle window, int32_t x, int32_t y, int32_t width, int32_t height, bool repaint) {
    WindowRecord* record = Find(window);
    if (!record)
        return false;
    width = std::max(0, width);
    height = std::max(0, height);
    const bool moved = record->x != x || record->y != y;
    const bool resized = record->width != width || record->height != height;
    record->x = x;
    record->y = y;
    if (record->sdlWindow) {
        SDL_SetWindowPosition(record->sdlWindow, x, y);
        if (resized)
            SDL_SetWindowSize(record->sdlWindow, std::max(1, width), std::max(1, height));
    }
    if (resized) {
        record->width = width;
        record->height = height;
        ResizeFramebuffer(record);
        SendMessage(window, Msg::Size, 0, MakePointParam(width, height));
    }
    if (moved)
        SendMessage(window, Msg::Move, 0, MakePointParam(x, y));
    if (repaint || resized)
        record->invalid = true;
    if (record->parent && (moved || resized))
        Present(TopLevelOf(record));
    return true;
}

bool SetWindowPos(WindowHandle window, int32_t x, int32_t y, int32_t width, int32_t height) {
    return MoveWindow(window, x, y, width, height, true);
}

bool GetWindowRect(WindowHandle window, Rect* rect) {
    WindowRecord* record = Find(window);
    if (!record || !rect)
        return false;
    const Point origin = ScreenOrigin(record);
    *rect = Rect{origin.x, origin.y, origin.x + record->width, origin.y + record->height};
    return true;
}

bool GetClientRect(WindowHandle window, Rect* rect) {
    WindowRecord* record = Find(window);
    if (!record || !rect)
        return false;
    *rect = Rect{0, 0, record->width, record->height};
    return true;
}

bool SetWindowText(WindowHandle window, const std::u16string& text) {
    if (!IsWindow(window))
        return false;
    return SendMessage(window, Msg::SetText, 0, reinterpret_cast<int64_t>(text.c_str())) != 0;
}

std::u16string GetWindowText(WindowHandle window) {
    if (!IsWindow(window))
        return {};
    const intptr_t length = SendMessage(window, Msg::GetTextLength, 0, 0);
    std::u16string text(size_t(std::max<intptr_t>(0, length)) + 1, u'\0');
    const intptr_t got = SendMessage(window, Msg::GetText, text.size(), reinterpret_cast<int64_t>(text.data()));
    text.resize(size_t(std::clamp<intptr_t>(got, 0, length)));
    return text;
}

bool InvalidateRect(WindowHandle window, const Rect*, bool) {
    WindowRecord* record = Find(window);
    if (!record)
        return false;
    record->invalid = true;
    return true;
}

bool UpdateWindow(WindowHandle window) {
    WindowRecord* record = Find(window);
    if (!record)
        return false;
    if (record->invalid && record->visible)
        SendMessage(window, Msg::Paint, 0, 0);
    return true;
}

DeviceContext* BeginPaint(WindowHandle window, PaintInfo* info) {
    WindowRecord* record = Find(window);
    if (!record || !info)
        return nullptr;
    record->invalid = false;
    record->paintDc = DeviceContext(&record->framebuffer);
    info->dc = &record->paintDc;
    info->paint = Rect{0, 0, record->width, record->height};
    return info->dc;
}

bool EndPaint(WindowHandle window, const PaintInfo*) {
    WindowRecord* record = Find(window);
    if (!record)
        return false;
    record->paintDc = DeviceContext();
    Present(TopLevelOf(record));
    return true;
}

bool UpdateLayeredWindow(WindowHandle window, const DeviceContext& source) {
    WindowRecord* record = Find(window);
    if (!record || !source.GetBitmap() || source.GetBitmap()->IsEmpty())
        return false;
    DeviceContext to(&record->framebuffer);
    BitBlt(to, 0, 0, record->width, record->height, source, 0, 0);
    record->invalid = false;
    Present(TopLevelOf(record));
    return true;
}

bool ReadWindowPixels(WindowHandle window, Bitmap* pixels) {
    WindowRecord* record = TopLevelOf(Find(window));
    return record && pixels && Composite(record, pixels);
}

WindowHandle SetFocus(WindowHandle window) {
    GuiState* state = GetState();
    if (!state || (window != 0 && !Find(window)))
        return 0;
    const WindowHandle old = state->focus;
    if (old == window)
        return old;
    state->focus = window;
    if (old)
        SendMessage(old, Msg::KillFocus, window, 0);
    if (window && state->focus == window)
        SendMessage(window, Msg::SetFocus, old, 0);
    return old;
}

WindowHandle GetFocus() {
    GuiState* state = GetState();
    return state ? state->focus : 0;
}

WindowHandle SetCapture(WindowHandle window) {
    GuiState* state = GetState();
    if (!state || !Find(window))
        return 0;
    const WindowHandle old = state->capture;
    state->capture = window;
    SDL_CaptureMouse(SDL_TRUE);
    if (old && old != window)
        SendMessage(old, Msg::CaptureChanged, 0, window);
    return old;
}

bool ReleaseCapture() {
    GuiState* state = GetState();
    if (!state)
        return false;
    const WindowHandle old = std::exchange(state->capture, 0);
    SDL_CaptureMouse(SDL_FALSE);
    if (old)
        SendMessage(old, Msg::CaptureChanged, 0, 0);
    return true;
}

WindowHandle GetCapture() {
    GuiState* state = GetState();
    return state ? state->capture : 0;
}

bool TrackMouseLeave(WindowHandle window) {
    GuiState* state = GetState();
    if (!state || !Find(window))
        return false;
    if (state->hover != window) {
        // Already outside: the leave comes at once.
        PostMessage(window, Msg::MouseLeave, 0, 0);
        return true;
    }
    state->tracked = window;
    return true;
}

bool GetCursorPos(Point* point) {
    GuiState* state = GetState();
    if (!state || !point)
        return false;
    if (state->globalMouse) {
        int x = 0, y = 0;
        SDL_GetGlobalMouseState(&x, &y);
        *point = Point{x, y};
        return true;
    }
    *point = state->cursor;
    return true;
}

void SetCursor(CursorKind kind) {
    GuiState* state = GetState();
    if (!state)
        return;
    state->cursorKind = kind;
    const int index = int(kind);
    if (!state->cursors[index]) {
        static const SDL_SystemCursor kSystem[] = {SDL_SYSTEM_CURSOR_ARROW, SDL_SYSTEM_CURSOR_WAIT,
                                                   SDL_SYSTEM_CURSOR_IBEAM, SDL_SYSTEM_CURSOR_HAND};
        state->cursors[index] = SDL_CreateSystemCursor(kSystem[index]);
    }
    if (state->cursors[index])
        SDL_SetCursor(state->cursors[index]);
}

CursorKind GetCursor() {
    GuiState* state = GetState();
    return state ? state->cursorKind : CursorKind::Arrow;
}

WindowHandle GetActiveWindow() {
    GuiState* state = GetState();
    if (!state)
        return 0;
    if (WindowRecord* focus = TopLevelOf(Find(state->focus)))
        return focus->handle;
    if (SDL_Window* sdl = SDL_GetKeyboardFocus())
        if (WindowRecord* top = TopLevelBySystemId(SDL_GetWindowID(sdl)))
            return top->handle;
    return 0;
}

uint32_t GetSystemWindowId(WindowHandle window) {
    WindowRecord* record = Find(window);
    return record && record->sdlWindow ? SDL_GetWindowID(record->sdlWindow) : 0;
}

void DestroyAllWindows() {
    GuiState* state = GetState();
    while (state && !state->windows.empty()) {
        WindowHandle top = 0;
        for (auto& [handle, record] : state->windows)
            if (!record->parent) {
                top = handle;
                break;
            }
        if (!top)
            top = state->windows.begin()->first;
        DestroyRecursive(state, top);
    }
}

} // namespace Platform::Gui2d
