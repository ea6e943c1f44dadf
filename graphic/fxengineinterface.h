#pragma once
// The effects system's engine interface, created by the engine's start-up and
// registered under object id 67, with the list of effect interfaces it serves.

#include "kestle/containers/smallarray.h"

#include <atomic>
#include <cstdint>

class FXEngineInterface {
public:
    static constexpr uint32_t kObjectID = 67;

    static FXEngineInterface* Get() { return s_instance.load(std::memory_order_acquire); }
    static FXEngineInterface* Create() {
        if (!Get())
            s_instance.store(new FXEngineInterface, std::memory_order_release);
        return Get();
    }
    // The effect interfaces (not owned).
    SmallArray<void*>& GetInterfaces() { return m_interfaces; }

private:
    SmallArray<void*> m_interfaces;
    static inline std::atomic<FXEngineInterface*> s_instance{nullptr};
};
