#pragma once
// The camera system container the engine's start-up creates: the camera proxy and
// the camera manager, held together so that a new container replaces an old one in
// one step.

#include "camera/cameramanager.h"
#include "camera/cameraproxy.h"

class CameraSystemContainer {
public:
    CameraSystemContainer();
    ~CameraSystemContainer();
    CameraSystemContainer(const CameraSystemContainer&) = delete;
    CameraSystemContainer& operator=(const CameraSystemContainer&) = delete;

    // The new container is built and published first; only then is the previous
    // one, when there was one, destroyed.
    static CameraSystemContainer* Create();
    static CameraSystemContainer* Get();

    CameraProxy* GetProxy() { return &m_proxy; }
    CameraManager* GetManager() { return &m_manager; }

private:
    CameraProxy m_proxy;
    CameraManager m_manager;
};
