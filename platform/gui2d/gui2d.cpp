#include "platform/gui2d/gui2d.h"

#include "platform/gui2d/gui2dstate.h"
#include "platform/thread/thread.h"
#include "platform/time/time.h"

#include <SDL.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace Platform::Gui2d {

namespace {

GuiState* gState = nullptr;
LogCallback gLogCallback = nullptr;
void* gLogContext = nullptr;
TickSource gTickSource = nullptr;

} // namespace

GuiState* GetState() {
    return gState;
}

void SetLogCallback(LogCallback callback, void* context) {
    gLogCallback = callback;
    gLogContext = context;
}

void Log(LogLevel level, const char* format, ...) {
    if (!gLogCallback)
        return;
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    gLogCallback(gLogContext, level, text);
}

TickSource SetTickSource(TickSource source) {
    TickSource old = gTickSource ? gTickSource : &Platform::GetTickCount;
    gTickSource = source;
    return old;
}

uint32_t GetTickCount() {
    return gTickSource ? gTickSource() : Platform::GetTickCount();
}

void Sleep(uint32_t milliseconds) {
    Platform::SleepMilliseconds(milliseconds);
}

bool Startup(const StartupOptions& options) {
    if (gState)
        return true;
    // The program keeps its own signal handling; SDL must not turn Ctrl+C into a quit.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (options.videoDriver)
        SDL_SetHint(SDL_HINT_VIDEODRIVER, options.videoDriver);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        Log(LogLevel::Error, "gui: SDL video does not start: %s", SDL_GetError());
        return false;
    }
    gState = new GuiState;
    const char* driver = SDL_GetCurrentVideoDriver();
    gState->globalMouse = driver && std::strcmp(driver, "dummy") != 0 && std::strcmp(driver, "offscreen") != 0;
    RegisterWindowClass(WindowClass{kEditClassName, &EditWindowProc, CursorKind::IBeam});
    SDL_StartTextInput();
    Log(LogLevel::Info, "gui: started on the %s video driver", driver ? driver : "unknown");
    return true;
}

void Shutdown() {
    if (!gState)
        return;
    DestroyAllWindows();
    for (SDL_Cursor*& cursor : gState->cursors)
        if (cursor) {
            SDL_FreeCursor(cursor);
            cursor = nullptr;
        }
    delete gState;
    gState = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool IsStarted() {
    return gState != nullptr;
}

std::u16string Utf8ToUtf16(const std::string& text) {
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const uint8_t b = uint8_t(text[i]);
        char32_t c;
        size_t extra;
        if (b < 0x80) {
            c = b;
            extra = 0;
        } else if ((b & 0xE0) == 0xC0) {
            c = b & 0x1F;
            extra = 1;
        } else if ((b & 0xF0) == 0xE0) {
            c = b & 0x0F;
            extra = 2;
        } else if ((b & 0xF8) == 0xF0) {
            c = b & 0x07;
            extra = 3;
        } else {
            out.push_back(u'\uFFFD');
            ++i;
            continue;
        }
        if (i + extra >= text.size()) { // cut short at the end
            out.push_back(u'\uFFFD');
            break;
        }
        bool ok = true;
        for (size_t k = 1; ok && k <= extra; ++k) {
            const uint8_t t = uint8_t(text[i + k]);
            if ((t & 0xC0) != 0x80)
                ok = false;
            else
                c = (c << 6) | (t & 0x3F);
        }
        if (!ok || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) {
            out.push_back(u'\uFFFD');
            ++i;
            continue;
        }
        i += extra + 1;
        if (c >= 0x10000) {
            c -= 0x10000;
            out.push_back(char16_t(0xD800 + (c >> 10)));
            out.push_back(char16_t(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(char16_t(c));
        }
    }
    return out;
}

std::string Utf16ToUtf8(const std::u16string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out.push_back(char(c));
        } else if (c < 0x800) {
            out.push_back(char(0xC0 | (c >> 6)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(char(0xE0 | (c >> 12)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else {
            out.push_back(char(0xF0 | (c >> 18)));
            out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

std::u16string Latin1ToUtf16(const char* text) {
    std::u16string out;
    if (text)
        for (const char* p = text; *p; ++p)
            out.push_back(char16_t(uint8_t(*p)));
    return out;
}

std::string ToFilePath(const std::string& path) {
    std::string out = path;
    for (char& c : out)
        if (c == '\\')
            c = '/';
    return out;
}

} // namespace Platform::Gui2d
