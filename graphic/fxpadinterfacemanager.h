#pragma once
// The pad-interface manager of the effects: its once-per-frame step and the clearing
// of every slot that a world restart asks for.

#include <atomic>

class FXPadInterfaceManager {
public:
    FXPadInterfaceManager() = default;
    virtual ~FXPadInterfaceManager() = default;
    FXPadInterfaceManager(const FXPadInterfaceManager&) = delete;
    FXPadInterfaceManager& operator=(const FXPadInterfaceManager&) = delete;

    static FXPadInterfaceManager* GetInstance() { return s_instance.load(std::memory_order_acquire); }
    static FXPadInterfaceManager* SetInstance(FXPadInterfaceManager* manager) { return s_instance.exchange(manager); }

    // Static forms on the installed manager; nothing without one.
    static void Step() {
        if (FXPadInterfaceManager* m = GetInstance())
            m->OnStep();
    }
    static void ClearAllSlots() {
        if (FXPadInterfaceManager* m = GetInstance())
            m->OnClearAllSlots();
    }

protected:
    virtual void OnStep() {}
    virtual void OnClearAllSlots() {}

private:
    static inline std::atomic<FXPadInterfaceManager*> s_instance{nullptr};
};
