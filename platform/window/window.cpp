#include "platform/window/window.h"

#include "platform/input/sdlinput.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>

namespace Platform::Window {
namespace {

constexpr uint32_t kSlotCount = 8;
constexpr uint32_t kIndexBits = 8;
constexpr uint32_t kGenerationLimit = 0xFFFFFFu;
constexpr uint32_t kReplacementCharacter = 0xFFFD;

struct Slot {
    uint32_t generation = 1;
    bool live = false;
    bool minimised = false;
    SDL_Window* sdl = nullptr;
    uint32_t sdlId = 0;
    WindowProc proc = nullptr;
};

// What the system reports, in the form both back ends share.
enum class SystemEventKind { kFocusGained, kFocusLost, kClose, kMinimised, kRestored, kText, kQuit };
struct SystemEvent {
    SystemEventKind kind;
    Handle window = kNoWindow;
    char text[32] = {};
};

struct WindowSystem {
    std::mutex lock;
    int32_t initCount = 0;
    Backend backend = Backend::kHeadless;
    uint32_t sdlSubsystems = 0;
    Slot slots[kSlotCount];
    std::deque<Message> messages;
    std::deque<SystemEvent> headlessEvents;
    bool screenSaverHeldOff = false;
    int32_t cursorCount = 0;
};

WindowSystem& State() {
    static WindowSystem* state = new WindowSystem;
    return *state;
}

Handle MakeHandle(uint32_t index, uint32_t generation) { return (generation << kIndexBits) | (index + 1); }

// The live slot a handle names; the lock is held by the caller.
Slot* FindSlotLocked(WindowSystem& s, Handle window) {
    const uint32_t index = (window & ((1u << kIndexBits) - 1)) - 1;
    if (window == kNoWindow || index >= kSlotCount)
        return nullptr;
    Slot& slot = s.slots[index];
    if (!slot.live || slot.generation != (window >> kIndexBits))
        return nullptr;
    return &slot;
}

Handle HandleOfSdlIdLocked(WindowSystem& s, uint32_t sdlId) {
    for (uint32_t i = 0; i < kSlotCount; ++i)
        if (s.slots[i].live && s.slots[i].sdl != nullptr && s.slots[i].sdlId == sdlId)
            return MakeHandle(i, s.slots[i].generation);
    return kNoWindow;
}

Handle FirstLiveWindowLocked(WindowSystem& s) {
    for (uint32_t i = 0; i < kSlotCount; ++i)
        if (s.slots[i].live)
            return MakeHandle(i, s.slots[i].generation);
    return kNoWindow;
}

bool AnyLiveWindowLocked(WindowSystem& s) { return FirstLiveWindowLocked(s) != kNoWindow; }

void QueueLocked(WindowSystem& s, Handle window, uint32_t message, WParam wParam, LParam lParam) {
    s.messages.push_back(Message{window, message, wParam, lParam});
}

// One system event into the messages the window procedure expects. The system reports
// one focus change where the procedure expects two messages: both are sent, or the
// cursor would never come back on a loss of focus.
void TranslateLocked(WindowSystem& s, const SystemEvent& e) {
    // What the system says about a window that is gone is dropped.
    if (e.kind != SystemEventKind::kQuit && FindSlotLocked(s, e.window) == nullptr)
        return;
    switch (e.kind) {
    case SystemEventKind::kFocusGained:
        QueueLocked(s, e.window, kWmActivate, kWaActive, 0);
        QueueLocked(s, e.window, kWmActivateApp, 1, 0);
        s.screenSaverHeldOff = true;
        if (s.backend == Backend::kSdl)
            SDL_DisableScreenSaver();
        break;
    case SystemEventKind::kFocusLost:
        QueueLocked(s, e.window, kWmActivate, kWaInactive, 0);
        QueueLocked(s, e.window, kWmActivateApp, 0, 0);
        s.screenSaverHeldOff = false;
        if (s.backend == Backend::kSdl)
            SDL_EnableScreenSaver();
        break;
    case SystemEventKind::kClose:
        QueueLocked(s, e.window, kWmClose, 0, 0);
        break;
    case SystemEventKind::kQuit:
        // The desktop asks the program to end: as a close of the main window.
        if (Handle main = FirstLiveWindowLocked(s); main != kNoWindow)
            QueueLocked(s, main, kWmClose, 0, 0);
        break;
    case SystemEventKind::kMinimised:
    case SystemEventKind::kRestored:
        if (Slot* slot = FindSlotLocked(s, e.window))
            slot->minimised = e.kind == SystemEventKind::kMinimised;
        break;
    case SystemEventKind::kText: {
        uint32_t codes[sizeof e.text];
        const size_t n = DecodeUtf8(e.text, codes, sizeof e.text);
        for (size_t i = 0; i < n; ++i)
            QueueLocked(s, e.window, kWmChar, codes[i], 1);
        break;
    }
    }
}

bool ToSystemEventLocked(WindowSystem& s, const SDL_Event& sdl, SystemEvent* e) {
    switch (sdl.type) {
    case SDL_QUIT:
        e->kind = SystemEventKind::kQuit;
        return true;
    case SDL_TEXTINPUT:
        e->kind = SystemEventKind::kText;
        e->window = HandleOfSdlIdLocked(s, sdl.text.windowID);
        std::memcpy(e->text, sdl.text.text, sizeof e->text);
        e->text[sizeof e->text - 1] = 0;
        return e->window != kNoWindow;
    case SDL_WINDOWEVENT:
        e->window = HandleOfSdlIdLocked(s, sdl.window.windowID);
        if (e->window == kNoWindow)
            return false;
        switch (sdl.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED: e->kind = SystemEventKind::kFocusGained; return true;
        case SDL_WINDOWEVENT_FOCUS_LOST: e->kind = SystemEventKind::kFocusLost; return true;
        case SDL_WINDOWEVENT_CLOSE: e->kind = SystemEventKind::kClose; return true;
        case SDL_WINDOWEVENT_MINIMIZED: e->kind = SystemEventKind::kMinimised; return true;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED: e->kind = SystemEventKind::kRestored; return true;
        default: return false;
        }
    default:
        return false;
    }
}

// Takes up what the system reported since the last pump. SDL is polled with the lock
// released: the input layer takes its own lock for the events it keeps.
void PumpSystemEvents(WindowSystem& s) {
    Backend backend;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        backend = s.backend;
        if (s.initCount == 0)
            return;
        if (backend == Backend::kHeadless) {
            while (!s.headlessEvents.empty()) {
                TranslateLocked(s, s.headlessEvents.front());
                s.headlessEvents.pop_front();
            }
            return;
        }
    }
    SDL_Event sdl;
    while (SDL_PollEvent(&sdl)) {
        Platform::Input::FeedSdlEvent(&sdl);
        std::lock_guard<std::mutex> guard(s.lock);
        SystemEvent e{};
        if (ToSystemEventLocked(s, sdl, &e))
            TranslateLocked(s, e);
    }
    Platform::Input::ApplySdlRequests();
}

uint32_t SdlIdOf(WindowSystem& s, Handle window) {
    std::lock_guard<std::mutex> guard(s.lock);
    Slot* slot = FindSlotLocked(s, window);
    return slot != nullptr ? slot->sdlId : 0;
}

void Simulate(SystemEventKind kind, Handle window, const char* text) {
    WindowSystem& s = State();
    Backend backend;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        if (s.initCount == 0)
            return;
        backend = s.backend;
        if (backend == Backend::kHeadless) {
            SystemEvent e{kind, window, {}};
            if (text != nullptr)
                std::strncpy(e.text, text, sizeof e.text - 1);
            s.headlessEvents.push_back(e);
            return;
        }
    }
    SDL_Event sdl;
    std::memset(&sdl, 0, sizeof sdl);
    if (kind == SystemEventKind::kQuit) {
        sdl.type = SDL_QUIT;
    } else if (kind == SystemEventKind::kText) {
        sdl.type = SDL_TEXTINPUT;
        sdl.text.windowID = SdlIdOf(s, window);
        if (text != nullptr)
            std::strncpy(sdl.text.text, text, sizeof sdl.text.text - 1);
    } else {
        sdl.type = SDL_WINDOWEVENT;
        sdl.window.windowID = SdlIdOf(s, window);
        switch (kind) {
        case SystemEventKind::kFocusGained: sdl.window.event = SDL_WINDOWEVENT_FOCUS_GAINED; break;
        case SystemEventKind::kFocusLost: sdl.window.event = SDL_WINDOWEVENT_FOCUS_LOST; break;
        case SystemEventKind::kClose: sdl.window.event = SDL_WINDOWEVENT_CLOSE; break;
        case SystemEventKind::kMinimised: sdl.window.event = SDL_WINDOWEVENT_MINIMIZED; break;
        default: sdl.window.event = SDL_WINDOWEVENT_RESTORED; break;
        }
    }
    SDL_PushEvent(&sdl);
}

} // namespace

Backend Initialise(Backend wanted) {
    WindowSystem& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.initCount++ > 0)
        return s.backend;
    s.backend = Backend::kHeadless;
    if (wanted == Backend::kSdl) {
        uint32_t subsystems = SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER;
        if (SDL_InitSubSystem(subsystems) != 0) {
            // A machine without controller support still gets its window.
            subsystems = SDL_INIT_VIDEO;
            if (SDL_InitSubSystem(subsystems) != 0)
                subsystems = 0;
        }
        if (subsystems != 0) {
            s.sdlSubsystems = subsystems;
            s.backend = Backend::kSdl;
            Platform::Input::StartSdlInput();
        }
    }
    s.messages.clear();
    s.headlessEvents.clear();
    s.screenSaverHeldOff = false;
    s.cursorCount = 0;
    return s.backend;
}

void Shutdown() {
    WindowSystem& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.initCount == 0 || --s.initCount > 0)
        return;
    for (Slot& slot : s.slots) {
        if (slot.live && slot.sdl != nullptr)
            SDL_DestroyWindow(slot.sdl);
        if (slot.live && slot.generation < kGenerationLimit)
            ++slot.generation;
        slot.live = false;
        slot.sdl = nullptr;
        slot.proc = nullptr;
    }
    s.messages.clear();
    s.headlessEvents.clear();
    if (s.backend == Backend::kSdl) {
        Platform::Input::SetSdlWindowPresent(false);
        Platform::Input::StopSdlInput();
        SDL_EnableScreenSaver();
        SDL_ShowCursor(SDL_ENABLE);
        SDL_QuitSubSystem(s.sdlSubsystems);
        s.sdlSubsystems = 0;
    }
    s.screenSaverHeldOff = false;
    s.backend = Backend::kHeadless;
}

bool IsInitialised() {
    WindowSystem& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.initCount > 0;
}

Backend GetBackend() {
    WindowSystem& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.backend;
}

Handle CreateMainWindow(const char* title, int32_t x, int32_t y, int32_t width, int32_t height, WindowProc proc) {
    WindowSystem& s = State();
    Handle handle = kNoWindow;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        if (s.initCount == 0)
            return kNoWindow;
        uint32_t index = 0;
        while (index < kSlotCount && s.slots[index].live)
            ++index;
        if (index == kSlotCount)
            return kNoWindow;
        Slot& slot = s.slots[index];
        if (slot.generation >= kGenerationLimit)
            return kNoWindow; // every handle this slot could give has been used
        if (s.backend == Backend::kSdl) {
            slot.sdl = SDL_CreateWindow(title != nullptr ? title : "", x, y, width, height,
                                        SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE);
            if (slot.sdl == nullptr)
                return kNoWindow;
            slot.sdlId = SDL_GetWindowID(slot.sdl);
            Platform::Input::SetSdlWindowPresent(true);
        }
        slot.live = true;
        slot.minimised = false;
        slot.proc = proc;
        handle = MakeHandle(index, slot.generation);
    }
    if (proc != nullptr)
        proc(handle, kWmCreate, 0, 0);
    return handle;
}

bool DestroyWindow(Handle window) {
    WindowSystem& s = State();
    WindowProc proc = nullptr;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        Slot* slot = FindSlotLocked(s, window);
        if (slot == nullptr)
            return false;
        proc = slot->proc;
    }
    // The procedure hears of the destruction while the handle is still good.
    if (proc != nullptr)
        proc(window, kWmDestroy, 0, 0);
    std::lock_guard<std::mutex> guard(s.lock);
    Slot* slot = FindSlotLocked(s, window);
    if (slot == nullptr)
        return false; // destroyed from inside its own destruction message
    if (slot->sdl != nullptr)
        SDL_DestroyWindow(slot->sdl);
    slot->sdl = nullptr;
    slot->sdlId = 0;
    slot->proc = nullptr;
    slot->live = false;
    ++slot->generation;
    // Messages already queued for it go to default processing, which refuses them.
    if (s.backend == Backend::kSdl && !AnyLiveWindowLocked(s))
        Platform::Input::SetSdlWindowPresent(false);
    return true;
}

bool IsWindow(Handle window) {
    WindowSystem& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    return FindSlotLocked(s, window) != nullptr;
}

bool IsIconic(Handle window) {
    WindowSystem& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    Slot* slot = FindSlotLocked(s, window);
    if (slot == nullptr)
        return false;
    if (slot->minimised)
        return true;
    return slot->sdl != nullptr && (SDL_GetWindowFlags(slot->sdl) & SDL_WINDOW_MINIMIZED) != 0;
}

bool Present(Handle window) {
    // Nothing is drawn into the window until the renderer has a surface for it.
    return IsWindow(window);
}

Result DefWindowProc(Handle window, uint32_t message, WParam wParam, LParam lParam) {
    (void)wParam;
    (void)lParam;
    if (message == kWmClose)
        DestroyWindow(window);
    return 0;
}

void PostQuitMessage(int32_t exitCode) {
    WindowSystem& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    QueueLocked(s, kNoWindow, kWmQuit, WParam(uint32_t(exitCode)), 0);
}

bool PostMessage(Handle window, uint32_t message, WParam wParam, LParam lParam) {
    WindowSystem& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    if (FindSlotLocked(s, window) == nullptr)
        return false;
    QueueLocked(s, window, message, wParam, lParam);
    return true;
}

bool PeekMessage(Message* message) {
    WindowSystem& s = State();
    PumpSystemEvents(s);
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.messages.empty())
        return false;
    *message = s.messages.front();
    s.messages.pop_front();
    return true;
}

Result DispatchMessage(const Message& message) {
    WindowSystem& s = State();
    WindowProc proc = nullptr;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        if (Slot* slot = FindSlotLocked(s, message.window))
            proc = slot->proc;
    }
    if (proc == nullptr)
        return DefWindowProc(message.window, message.message, message.wParam, message.lParam);
    return proc(message.window, message.message, message.wParam, message.lParam);
}

void ApplyCursorCount(int32_t count) {
    WindowSystem& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    s.cursorCount = count;
    if (s.initCount > 0 && s.backend == Backend::kSdl)
        SDL_ShowCursor(count >= 0 ? SDL_ENABLE : SDL_DISABLE);
}

bool IsScreenSaverHeldOff() {
    WindowSystem& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.screenSaverHeldOff;
}

void SimulateFocus(Handle window, bool gained) {
    Simulate(gained ? SystemEventKind::kFocusGained : SystemEventKind::kFocusLost, window, nullptr);
}
void SimulateClose(Handle window) { Simulate(SystemEventKind::kClose, window, nullptr); }
void SimulateMinimised(Handle window, bool minimised) {
    Simulate(minimised ? SystemEventKind::kMinimised : SystemEventKind::kRestored, window, nullptr);
}
void SimulateText(Handle window, const char* utf8) { Simulate(SystemEventKind::kText, window, utf8); }
void SimulateQuit() { Simulate(SystemEventKind::kQuit, kNoWindow, nullptr); }

size_t DecodeUtf8(const char* text, uint32_t* codePoints, size_t capacity) {
    size_t count = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (p != nullptr && *p != 0 && count < capacity) {
        const unsigned char lead = *p;
        uint32_t code;
        int extra;
        uint32_t minimum;
        if (lead < 0x80) {
            code = lead, extra = 0, minimum = 0;
        } else if ((lead & 0xE0) == 0xC0) {
            code = lead & 0x1F, extra = 1, minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            code = lead & 0x0F, extra = 2, minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            code = lead & 0x07, extra = 3, minimum = 0x10000;
        } else {
            codePoints[count++] = kReplacementCharacter;
            ++p;
            continue;
        }
        int i = 1;
        for (; i <= extra; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                break;
            code = (code << 6) | (p[i] & 0x3F);
        }
        if (i <= extra || code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            // Only the lead byte is taken: what follows is decoded afresh.
            codePoints[count++] = kReplacementCharacter;
            ++p;
            continue;
        }
        codePoints[count++] = code;
        p += extra + 1;
    }
    return count;
}

} // namespace Platform::Window
