#include "app/engineviewsurface.h"

#include "app/applicationconfig.h"
#include "app/enginecontext.h"
#include "camera/cameraproxy.h"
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

constexpr float kEngineViewFieldOfView = 0.8f;
constexpr float kEngineViewNear = 0.1f;
constexpr float kEngineViewFar = 1000.0f;
constexpr float kEngineViewProjectionW = 1.0f;

void ShowCurrentWorldInEngineView(ViewSurface* surface) {
    if (World* world = Engine::GetCurrentWorld())
        if (!surface->GetViews().IsEmpty())
            surface->GetViews()[0]->world = world;
}
} // namespace

ViewSurface* GetEngineViewSurface() { return g_engineViewSurface.load(std::memory_order_acquire); }

ViewSurface* CreateEngineViewSurface(uintptr_t window) {
    (void)window; // the surface draws on the main window once the device exists
    ViewSurface* surface = GetEngineViewSurface();
    if (!surface) {
        System::Profiler::Scope scope("::Graphic::CreateEngineViewSurface");
        auto* engineSurface = new EngineViewSurface;
        surface = engineSurface;
        View* view = &engineSurface->view;
        view->fieldOfView = kEngineViewFieldOfView;
        view->nearDistance = kEngineViewNear;
        view->farDistance = kEngineViewFar;
        view->projectionW = kEngineViewProjectionW;
        view->viewport[0] = view->viewport[1] = 0.0f;
        view->viewport[2] = view->viewport[3] = 1.0f;
        view->transform = zefMatrix44::LookAt(zefVector4::Set(-15.31f, -15.31f, 12.5f, 1.0f),
                                              zefVector4::Set(0.0f, 0.0f, 0.0f, 1.0f), zefVector4::UnitZ());
        view->cameraPosition = view->transform.row[3];
        surface->GetViews().PushBack(view);
        surface->optionByte = 0;
        GetViewSurfaces().PushBack(surface);
        if (CameraProxy* proxy = CameraProxy::GetInstance())
            proxy->RegisterViewSurface(surface);
        g_engineViewSurface.store(surface, std::memory_order_release);
    }
    ShowCurrentWorldInEngineView(surface);
    return surface;
}

} // namespace Graphic

namespace Shell {

void AttachEngineViewSurfaceToWorld() {
    Graphic::ViewSurface* surface = Graphic::GetEngineViewSurface();
    if (!surface)
        return;
    if (CameraProxy* proxy = CameraProxy::GetInstance())
        proxy->RegisterViewSurface(surface);
    Graphic::ShowCurrentWorldInEngineView(surface);
}

void ApplyConfigToViewSurface(const ApplicationConfig& config) {
    Graphic::ViewSurface* surface = Graphic::GetEngineViewSurface();
    if (!surface)
        return;
    if (config.fardist != Graphic::kDefaultFarDistance) {
        surface->farDistanceOverridden = 1;
        surface->farDistanceOverride = config.fardist;
    }
    surface->shadowsOff = config.shadowsOff;
    surface->postEffectsOff = config.postEffectsOff;
    surface->lightMode = config.lightmode;
    surface->layersDepthBias = config.layersdepthbias;
    surface->consoleShown = config.noconsole ? 0 : 1;
    surface->fpsHidden = config.nofps;
}

} // namespace Shell
