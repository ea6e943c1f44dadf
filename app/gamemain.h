#pragma once
// The game program's spine: its application object (the frame callbacks and the
// main window's creation), the application runner with its stage hooks, and the
// start-up and shutdown sequences in their fixed order.

#include "app/application.h"

#include <cstdint>

struct ApplicationConfig;

class GameApplication : public Application {
public:
    void OnBeginFrame() override {}
    // Steps the online-services starter; a requested quit ends the engine loop.
    void OnFrame() override;
    void OnLoopStart() override {}
    // On the graphic thread: the main window, its place in the window table and the
    // graphics hardware.
    void CreateMainWindow() override;

    // The runner's second hook: opens the start-up memory scope, makes graphic requests
    // direct, settles the launcher session, creates the debug-key queue, prepares the
    // data access, writes the graphics settings back with their defaults and raises
    // the process priority.
    static void OnInit(ApplicationConfig* config, uintptr_t argument);

    // Tools and tests: after this many frames the main window is asked to close (0: never).
    static void SetCloseAfterFrames(int32_t frames);
    // Tools and tests: the main window is asked to close once this file exists (null: never).
    static void SetCloseFile(const char* path);
    // Tools: called once, in the first frame's end (null: nothing).
    using FirstFrameHook = void (*)(void* user);
    static void SetFirstFrameHook(FirstFrameHook hook, void* user);
};

class ApplicationRunner {
public:
    using Hook = void (*)(ApplicationConfig* config, uintptr_t argument);
    enum HookIndex : uint32_t { kOnStart = 0, kOnInit = 1, kOnEngineReady = 2, kOnEnd = 3, kHookCount = 8 };

    // Every hook empty but the given ones.
    ApplicationRunner();
    void SetHook(HookIndex index, Hook hook) { m_hooks[index] = hook; }

    // The start-up stages. False when the start-up cannot go on (no game bootstrap in
    // the data): the program then ends with an error.
    bool Run(ApplicationConfig* config, uintptr_t argument);

private:
    Hook m_hooks[kHookCount];
};

namespace Engine {
// The program's body: start-up, the frames until a quit, then the shutdown. The exit
// code: 0, or 1 when the start-up could not go on.
int32_t GameMain(ApplicationConfig* config);
// The entry: a second copy ends at once with 0; otherwise GameMain.
int32_t ProgramMain(ApplicationConfig* config);
} // namespace Engine
