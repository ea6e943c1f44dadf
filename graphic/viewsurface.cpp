#include "graphic/viewsurface.h"

#include <atomic>

namespace Graphic {

namespace {
std::atomic<uint8_t> g_displaySwitch{1};
}

bool GetDisplaySwitch() { return g_displaySwitch.load(std::memory_order_relaxed) != 0; }
void SetDisplaySwitch(bool on) { g_displaySwitch.store(on ? 1 : 0, std::memory_order_relaxed); }

SmallArray<ViewSurface*>& GetViewSurfaces() {
    static SmallArray<ViewSurface*>* s_surfaces = new SmallArray<ViewSurface*>;
    return *s_surfaces;
}

} // namespace Graphic
