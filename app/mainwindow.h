#pragma once
// The game's one top-level window: its creation, its window procedure and what the
// program does when it gains or loses activation. The window is created and its
// messages are handled on the graphic thread.
//
// Everything the procedure and the activation change outside the window goes through
// MainWindowServices, so the procedure is a function of (message, parameters, state)
// and the calls it makes; the default services reach the real subsystems.

#include "platform/window/window.h"

#include <cstdint>

class MainWindowServices {
public:
    virtual ~MainWindowServices() = default;

    virtual void ReadMouseSwapState();
    virtual bool IsMinimised(Platform::Window::Handle window);
    virtual bool DestroyWindow(Platform::Window::Handle window);
    virtual void PostQuitMessage(int32_t exitCode);
    virtual Platform::Window::Result DefaultProcessing(Platform::Window::Handle window, uint32_t message,
                                                       Platform::Window::WParam wParam,
                                                       Platform::Window::LParam lParam);
    // The UI's text-entry field: whether it exists and takes characters; hands it one.
    virtual bool TextEntryAcceptsCharacters();
    virtual void TextEntryCharacter(uint32_t code);
    // The cursor display count after one step (shown at 0 and above).
    virtual int32_t ShowCursor(bool show);
    // The full-motion video's player state (VideoPlayerManager's states).
    virtual int32_t GetVideoState();
    virtual void ResumeVideo();     // and update the video player manager
    virtual void RestartVideo();
    virtual void PauseVideo();
    virtual void GuardAccessibilityKeys(bool restore);
    virtual void PauseSound();
    virtual void ResumeSound();
    virtual void RequestEngineStop();
    virtual void ResumeEngine();
};

class MainWindow {
public:
    static constexpr const char* kClassName = "KorvanthEngineWindowClass";
    static constexpr const char* kTitle = "Kestrin's Tolvar 2";
    static constexpr int32_t kX = 0;
    static constexpr int32_t kY = 0;
    static constexpr int32_t kWidth = 1024;
    static constexpr int32_t kHeight = 576;

    // Creates and shows the main window; kNoWindow when it cannot be made.
    static Platform::Window::Handle Create();
    static Platform::Window::Result WindowProc(Platform::Window::Handle window, uint32_t message,
                                               Platform::Window::WParam wParam, Platform::Window::LParam lParam);
    // 1 activated, 0 deactivated.
    static void OnActivate(int32_t state);

    // Set while the program has lost activation.
    static bool IsInactive();

    // The services the procedure calls (null: the real ones). Returns the previous. Not owned.
    static MainWindowServices* SetServices(MainWindowServices* services);
    // Tests: the inactive flag back to its start value.
    static void ResetForTests();
};
