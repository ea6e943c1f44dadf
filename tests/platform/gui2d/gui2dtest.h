#pragma once
// Shared fixture of the 2D layer's tests: SDL's dummy video driver (no display
// needed), captured log lines, a scripted message box queue that fails the test on
// an unscripted box, a hand-driven tick, and SDL event injection.

#include "platform/gui2d/gui2d.h"
#include "platform/gui2d/messagebox.h"
#include "platform/gui2d/windowmanager.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace Gui2dTest {

using namespace Platform::Gui2d;

struct LogLine {
    LogLevel level;
    std::string text;
};

inline std::vector<LogLine>& Logs() {
    static std::vector<LogLine>* lines = new std::vector<LogLine>;
    return *lines;
}

inline void CaptureLog(void*, LogLevel level, const char* text) {
    Logs().push_back(LogLine{level, text});
}

inline bool Logged(LogLevel level, const std::string& part) {
    for (const LogLine& line : Logs())
        if (line.level == level && line.text.find(part) != std::string::npos)
            return true;
    return false;
}

inline uint32_t& FakeTick() {
    static uint32_t tick = 1000;
    return tick;
}
inline uint32_t ReadFakeTick() { return FakeTick(); }

inline void FailUnscripted(const MessageBoxScript::Record& record) {
    ADD_FAILURE() << "unscripted message box: " << Utf16ToUtf8(record.caption) << ": " << Utf16ToUtf8(record.text);
}

class Gui2dFixture : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        Logs().clear();
        SetLogCallback(&CaptureLog, nullptr);
        script.unscripted = &FailUnscripted;
        SetMessageBoxScript(&script);
        SetTickSource(&ReadFakeTick);
        ASSERT_TRUE(Startup());
    }
    void TearDown() override {
        Shutdown();
        SetMessageBoxScript(nullptr);
        SetTickSource(nullptr);
        SetLogCallback(nullptr, nullptr);
    }

    // Runs the frame loop's message step until the queue is empty; returns the quit
    // code when a quit message came, -1 otherwise.
    int Pump(WindowHandle dialog = 0) {
        Message message;
        while (PeekMessage(&message)) {
            if (message.message == Msg::Quit)
                return int(message.wParam);
            if (dialog && IsDialogMessage(dialog, message))
                continue;
            TranslateMessage(message);
            DispatchMessage(message);
        }
        return -1;
    }

    static void Push(SDL_Event& event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }

    static void Key(WindowHandle top, SDL_Keycode key, uint16_t mod = KMOD_NONE) {
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.windowID = GetSystemWindowId(top);
        event.key.state = SDL_PRESSED;
        event.key.keysym.sym = key;
        event.key.keysym.mod = mod;
        Push(event);
        event.type = SDL_KEYUP;
        event.key.state = SDL_RELEASED;
        Push(event);
    }

    static void Type(WindowHandle top, const char* utf8) {
        SDL_Event event{};
        event.type = SDL_TEXTINPUT;
        event.text.windowID = GetSystemWindowId(top);
        std::strncpy(event.text.text, utf8, sizeof event.text.text - 1);
        Push(event);
    }

    // Types every character as its own text event, like a user does.
    static void TypeEach(WindowHandle top, const std::string& text) {
        for (char c : text) {
            const char one[2] = {c, 0};
            Type(top, one);
        }
    }

    static void Mouse(WindowHandle top, uint32_t type, int32_t x, int32_t y) {
        SDL_Event event{};
        event.type = type;
        if (type == SDL_MOUSEMOTION) {
            event.motion.windowID = GetSystemWindowId(top);
            event.motion.x = x;
            event.motion.y = y;
        } else {
            event.button.windowID = GetSystemWindowId(top);
            event.button.button = SDL_BUTTON_LEFT;
            event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            event.button.x = x;
            event.button.y = y;
        }
        Push(event);
    }

    static void Wheel(WindowHandle top, int32_t notches) {
        SDL_Event event{};
        event.type = SDL_MOUSEWHEEL;
        event.wheel.windowID = GetSystemWindowId(top);
        event.wheel.y = notches;
        Push(event);
    }

    static void WindowEvent(WindowHandle top, uint8_t what) {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.windowID = GetSystemWindowId(top);
        event.window.event = what;
        Push(event);
    }

    MessageBoxScript script;
};

// A window procedure that records every message it gets, in order.
struct Recorded {
    WindowHandle window;
    uint32_t message;
    uint64_t wParam;
    int64_t lParam;
};

inline std::vector<Recorded>& Trace() {
    static std::vector<Recorded>* trace = new std::vector<Recorded>;
    return *trace;
}

inline intptr_t RecordingProc(WindowHandle window, uint32_t message, uint64_t wParam, int64_t lParam) {
    if (message != Msg::Paint && message != Msg::GetDlgCode)
        Trace().push_back(Recorded{window, message, wParam, lParam});
    if (message == Msg::Destroy && GetParent(window) == 0)
        PostQuitMessage(0);
    return DefWindowProc(window, message, wParam, lParam);
}

inline std::vector<Recorded> TraceOf(uint32_t message) {
    std::vector<Recorded> out;
    for (const Recorded& r : Trace())
        if (r.message == message)
            out.push_back(r);
    return out;
}

} // namespace Gui2dTest
