#pragma once
// The engine view surface: the surface that shows the game on the main window,
// created once during start-up and never destroyed by the shell.

#include <cstdint>

namespace Graphic {
class ViewSurface;

// Null until CreateEngineViewSurface ran.
ViewSurface* GetEngineViewSurface();
// Creates the surface for the window the first time (with its one view); every call
// then shows the engine context's current world in the first view. The caller runs
// in the Graphic thread role.
ViewSurface* CreateEngineViewSurface(uintptr_t window);
} // namespace Graphic
