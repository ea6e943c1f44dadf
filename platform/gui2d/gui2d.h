#pragma once
// The launcher's 2D windowing layer: top-level windows over SDL2 drawn through window
// surfaces, child windows composited into them, a message queue of our own, 32-bit BGRA
// surfaces, FreeType text and PNG images. Everything runs on one UI thread: the thread
// that calls Startup is the only one that may call into the layer afterwards.

#include <cstdint>
#include <string>

namespace Platform::Gui2d {

struct Rect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

struct Point {
    int32_t x;
    int32_t y;
};

// 0 is no window; handles are never reused, so a call on a destroyed one fails.
using WindowHandle = uint32_t;

enum class LogLevel { Error, Warn, Info, Debug };
// The layer reports through this callback; without one it stays silent.
using LogCallback = void (*)(void* context, LogLevel level, const char* text);
void SetLogCallback(LogCallback callback, void* context);
void Log(LogLevel level, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Millisecond tick of the layer's timed behaviour (caret, type-ahead, pages' timers).
// Platform::GetTickCount unless a test installs its own; null restores it.
using TickSource = uint32_t (*)();
TickSource SetTickSource(TickSource source);
uint32_t GetTickCount();
void Sleep(uint32_t milliseconds);

struct StartupOptions {
    // Null keeps SDL's choice (the environment's SDL_VIDEODRIVER, then the display).
    const char* videoDriver = nullptr;
};
// Starts SDL's video subsystem and the layer's window manager. False (logged) when
// the video subsystem cannot start; nothing else of the layer may be used then.
bool Startup(const StartupOptions& options = {});
// Destroys every window that is left and stops SDL.
void Shutdown();
bool IsStarted();

// Text helpers shared by the layer's calls.
std::u16string Utf8ToUtf16(const std::string& text);
std::string Utf16ToUtf8(const std::u16string& text);
// 8-bit text is Latin-1: every byte is the code point of the same value.
std::u16string Latin1ToUtf16(const char* text);
// Paths given with '\' reach the file system with '/'; no case folding.
std::string ToFilePath(const std::string& path);

} // namespace Platform::Gui2d
