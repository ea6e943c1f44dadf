#pragma once
// The SDL back end of the input layer. It never pumps SDL events: the pumping side
// (the window layer on the graphic thread, or a probe program) initialises SDL's video
// and game-controller subsystems, starts the back end, marks when its window exists and
// passes every event to FeedSdlEvent. The back end keeps a snapshot of keyboard, mouse,
// wheel and controller state under a small lock; device reads copy from it. Before a
// window exists it reports no device.

#include <cstdint>

namespace Platform::Input {

class Interface;

// From StartSdlInput to StopSdlInput, CreateInterface answers the SDL back end.
void StartSdlInput();
void StopSdlInput();
bool IsSdlInputStarted();
void SetSdlWindowPresent(bool present);
// One SDL_Event (passed as a pointer so that SDL stays out of this header).
void FeedSdlEvent(const void* event);
// Applies what readers asked of the pumping side (relative mouse mode); pumping thread.
void ApplySdlRequests();
// Whether a reader asked for relative mouse mode (exclusive and foreground mouse).
bool IsRelativeMouseRequested();

// Null unless the back end is started.
Interface* CreateSdlInterface();

} // namespace Platform::Input
