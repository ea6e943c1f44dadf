#include "camera/cameraproxy.h"

#include "app/applicationconfig.h"

#include "system/math/geometry.h"

#include "kestle/memory/memallochelper.h"
#include "kestle/thread/clock.h"

#include <atomic>

namespace {

std::atomic<CameraProxy*> g_cameraProxy{nullptr};

} // namespace

CameraProxy::CameraProxy() {
    g_cameraProxy.store(this, std::memory_order_release);
    m_clock = System::Memory::NewObject<System::Clock>(System::Memory::DefaultHeap);
    if (!m_clock)
        return;
    m_parent = System::GetGlobalClock();
    if (m_parent && !m_parent->AddChild(m_clock))
        m_parent = nullptr;
    Math::SetAimClock(m_clock);
}

CameraProxy::~CameraProxy() {
    if (m_clock) {
        Math::SetAimClock(nullptr);
        if (m_parent)
            m_parent->RemoveChild(m_clock);
        System::Memory::DeleteObject(m_clock);
        m_clock = nullptr;
    }
    CameraProxy* self = this;
    g_cameraProxy.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
}

CameraProxy* CameraProxy::GetInstance() { return g_cameraProxy.load(std::memory_order_acquire); }

void CameraProxy::Initialize() {
    if (CameraProxy* proxy = GetInstance())
        proxy->m_useNewCameraSystem = g_applicationConfig.usenewcamerasystem != 0;
}
