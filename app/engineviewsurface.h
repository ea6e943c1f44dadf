#pragma once
// The engine view surface: the surface that shows the game on the main window,
// created once during start-up and never destroyed by the shell.

#include <cstdint>

struct ApplicationConfig;

namespace Graphic {
class ViewSurface;

// Null until CreateEngineViewSurface ran.
ViewSurface* GetEngineViewSurface();
// The first time, creates the surface for the window with its one view (field of view
// 0.8, near 0.1, far 1000, the whole surface, looking from (-15.31, -15.31, 12.5) at
// the origin, z up), clears its option byte and registers it with the camera proxy;
// every call then shows the engine context's current world in the first view. The
// caller runs in the Graphic thread role.
ViewSurface* CreateEngineViewSurface(uintptr_t window);
} // namespace Graphic

namespace Shell {
// Registers the surface with the camera proxy and shows the current world.
void AttachEngineViewSurfaceToWorld();
// The configuration's start-up view settings: far distance (when it differs from the
// default), shadows, post effects, light mode, layers depth bias, console and fps.
void ApplyConfigToViewSurface(const ApplicationConfig& config);
} // namespace Shell
