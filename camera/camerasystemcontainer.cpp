#include "camera/camerasystemcontainer.h"

#include "kestle/memory/memalloc.h"

#include <atomic>
#include <new>

namespace {
std::atomic<CameraSystemContainer*> g_cameraSystemContainer{nullptr};
constexpr size_t kCameraContainerAlignment = 16;
} // namespace

CameraSystemContainer::CameraSystemContainer() { CameraManager::SetInstance(&m_manager); }

CameraSystemContainer::~CameraSystemContainer() {
    CameraManager* self = &m_manager;
    if (CameraManager::Get() == self)
        CameraManager::SetInstance(nullptr);
}

CameraSystemContainer* CameraSystemContainer::Create() {
    void* memory = System::Memory::AllocateBlockAligned(sizeof(CameraSystemContainer), kCameraContainerAlignment);
    if (!memory)
        return nullptr;
    auto* container = new (memory) CameraSystemContainer();
    CameraSystemContainer* previous = g_cameraSystemContainer.exchange(container, std::memory_order_acq_rel);
    if (previous) {
        previous->~CameraSystemContainer();
        System::Memory::FreeBlock(previous);
    }
    return container;
}

CameraSystemContainer* CameraSystemContainer::Get() { return g_cameraSystemContainer.load(std::memory_order_acquire); }
