#pragma once
// The application's callback table as the engine loop reaches it: a global pointer
// to the table (none until the program's start-up installs one) and the three frame
// callbacks, empty here; the program's own table overrides them. The quit flag is the
// process-wide byte that the window's quit message and the game set.

#include <atomic>
#include <cstdint>

class Application {
public:
    Application() = default;
    virtual ~Application() = default;
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // The BeginFrame task, every frame.
    virtual void OnBeginFrame() {}
    // The EndFrame task, every frame.
    virtual void OnFrame() {}
    // EngineLoop::Start, once, before the first frame.
    virtual void OnLoopStart() {}
    // The graphics start-up, on the graphic thread.
    virtual void CreateMainWindow() {}

    // Null until installed; the previous table is returned. Not owned.
    static Application* Get() { return s_instance.load(std::memory_order_acquire); }
    static Application* Set(Application* application) { return s_instance.exchange(application); }

private:
    static inline std::atomic<Application*> s_instance{nullptr};
};

namespace Engine {
// Set once, never cleared: the program is asked to end.
void RequestQuit();
bool IsQuitRequested();
// Test support: the flag back to its start value.
void ResetQuitRequestForTest();
} // namespace Engine
