#pragma once
// The loading screen's world-load requests: one at a time. A request for the
// world already active only sets that world's start-up transition portal;
// any other is remembered while the loading screen runs.

#include "engine/component/component.h"
#include "engine/object/handle.h"

#include <cstdint>

class LoadingScreenComponent : public Component {
    KV_REFLECTED_CLASS(LoadingScreenComponent)

public:
    // The global loading screen; null when none is set.
    static LoadingScreenComponent* GetGlobal() { return s_global; }
    static void SetGlobal(LoadingScreenComponent* component) { s_global = component; }

    LoadingScreenComponent() = default;
    ~LoadingScreenComponent() override;
    Object* Clone(Object* destination) const override;

    // Ignored while a request is pending.
    void RequestWorldLoad(const Handle& world, const Handle& portal, const Handle& profile, uint32_t value);
    // The loading screen finished: a new request may come.
    void EndRequest();

    // The world the engine runs now; a request for it loads nothing.
    void SetActiveWorld(const Handle& world) { m_activeWorld = world; }
    bool IsRequestPending() const { return m_pending; }
    const Handle& GetRequestedWorld() const { return m_world; }
    const Handle& GetRequestedPortal() const { return m_portal; }
    const Handle& GetRequestedProfile() const { return m_profile; }
    uint32_t GetRequestValue() const { return m_value; }
    const Handle& GetStartupTransitionPortal() const { return m_startupPortal; }

private:
    static LoadingScreenComponent* s_global;

    Handle m_activeWorld;
    Handle m_world;
    Handle m_portal;
    Handle m_profile;
    Handle m_startupPortal;
    uint32_t m_value = 0;
    bool m_pending = false;
};
