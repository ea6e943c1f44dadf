#pragma once
// The one camera proxy of the process. It owns the camera clock, a child of the engine's
// global clock, whose last step drives camera damping and the aim routines.

namespace System {
class Clock;
}
namespace Graphic {
class ViewSurface;
}
class PhysicWorkspace;
class Camera;

class CameraProxy {
public:
    // Publishes the instance, creates the camera clock from the engine default heap,
    // attaches it to the global clock (when one exists) and installs it as the aim clock.
    CameraProxy();
    // Removes and frees the clock and clears the published instance.
    ~CameraProxy();
    CameraProxy(const CameraProxy&) = delete;
    CameraProxy& operator=(const CameraProxy&) = delete;

    // Null when the clock's storage could not be had.
    System::Clock* GetClock() const { return m_clock; }

    static CameraProxy* GetInstance();
    // The bootstrap's step: takes the new-camera-system flag from the start-up
    // configuration. Nothing without a proxy.
    static void Initialize();
    bool UsesNewCameraSystem() const { return m_useNewCameraSystem; }
    // The surface the cameras show on (not owned).
    void RegisterViewSurface(Graphic::ViewSurface* surface) { m_viewSurface = surface; }
    Graphic::ViewSurface* GetViewSurface() const { return m_viewSurface; }

    // The physics workspace around the camera that camera probes ask first; null
    // when none. Not owned.
    PhysicWorkspace* GetWorkspace() const { return m_workspace; }
    void SetWorkspace(PhysicWorkspace* workspace) { m_workspace = workspace; }

    // The camera the view is rendered from; null when none. Not owned.
    Camera* GetCameraObject() const { return m_cameraObject; }
    void SetCameraObject(Camera* camera) { m_cameraObject = camera; }

private:
    Camera* m_cameraObject = nullptr;
    System::Clock* m_clock = nullptr;
    System::Clock* m_parent = nullptr; // the global clock it was attached to
    PhysicWorkspace* m_workspace = nullptr;
    Graphic::ViewSurface* m_viewSurface = nullptr;
    bool m_useNewCameraSystem = true;
};
