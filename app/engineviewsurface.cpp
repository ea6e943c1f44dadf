#include "app/engineviewsurface.h"

#include "app/enginecontext.h"
#include "graphic/viewsurface.h"
#include "kestle/memory/profiler.h"

#include <atomic>

namespace Graphic {

namespace {
// The surface with its one view in one block.
struct EngineViewSurface : ViewSurface {
    View view;
};
std::atomic<ViewSurface*> g_engineViewSurface{nullptr};
} // namespace

ViewSurface* GetEngineViewSurface() { return g_engineViewSurface.load(std::memory_order_acquire); }

ViewSurface* CreateEngineViewSurface(uintptr_t window) {
    (void)window;
    ViewSurface* surface = GetEngineViewSurface();
    if (!surface) {
        System::Profiler::Scope scope("::Graphic::CreateEngineViewSurface");
        auto* engineSurface = new EngineViewSurface;
        surface = engineSurface;
        View* view = &engineSurface->view;
        view->fieldOfView = 0.8f;
        surface->GetViews().PushBack(view);
        GetViewSurfaces().PushBack(surface);
        g_engineViewSurface.store(surface, std::memory_order_release);
    }
    if (World* world = Engine::GetCurrentWorld())
        if (!surface->GetViews().IsEmpty())
            surface->GetViews()[0]->world = world;
    return surface;
}

} // namespace Graphic
