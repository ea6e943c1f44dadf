#include "ui/loadingscreencomponent.h"

#include "engine/object/classfactory.h"
#include "engine/object/classmanager.h"

LoadingScreenComponent* LoadingScreenComponent::s_global = nullptr;

constinit ClassDescriptor LoadingScreenComponent::s_classDescriptor =
    Engine::DescribeClass<LoadingScreenComponent>("LoadingScreenComponent", Component::kClassID);
void LoadingScreenComponent::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

LoadingScreenComponent::~LoadingScreenComponent() {
    if (s_global == this)
        s_global = nullptr;
}

// A copy is a loading screen of its own with no request.
Object* LoadingScreenComponent::Clone(Object* destination) const {
    auto* copy = destination ? static_cast<LoadingScreenComponent*>(destination)
                             : static_cast<LoadingScreenComponent*>(
                                   Engine::CreateInstance<LoadingScreenComponent>(0, nullptr));
    if (copy)
        CopyComponentPart(copy);
    return copy;
}

void LoadingScreenComponent::RequestWorldLoad(const Handle& world, const Handle& portal, const Handle& profile,
                                              uint32_t value) {
    if (m_pending)
        return;
    ManagedObject* target = world.Get();
    if (target && target == m_activeWorld.Get()) {
        m_startupPortal = portal;
        return;
    }
    m_world = world;
    m_portal = portal;
    m_profile = profile;
    m_value = value;
    m_pending = true;
}

void LoadingScreenComponent::EndRequest() {
    m_pending = false;
    m_world.Release();
    m_portal.Release();
    m_profile.Release();
    m_value = 0;
}
