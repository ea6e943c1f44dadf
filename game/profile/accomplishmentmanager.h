#pragma once
// The accomplishment manager (object id 3010) as the frame and the world restart drive
// it: its per-frame update and its restart.

#include <atomic>
#include <cstdint>

class AccomplishmentManager {
public:
    static constexpr uint32_t kObjectID = 3010;

    AccomplishmentManager() = default;
    virtual ~AccomplishmentManager() = default;
    AccomplishmentManager(const AccomplishmentManager&) = delete;
    AccomplishmentManager& operator=(const AccomplishmentManager&) = delete;

    // Null while not loaded.
    static AccomplishmentManager* GetInstance() { return s_instance.load(std::memory_order_acquire); }
    static AccomplishmentManager* SetInstance(AccomplishmentManager* m) { return s_instance.exchange(m); }

    virtual void Update() {}
    virtual void Restart() {}
    // The bootstrap's initialisation, once the object is loaded.
    virtual void Initialize() {}
    // The debug key's operation.
    virtual void RunDebugOperation() {}
    // The bootstrap step: initialises the loaded manager; without one nothing happens.
    static void InitializeManager() {
        if (AccomplishmentManager* manager = GetInstance())
            manager->Initialize();
    }

private:
    static inline std::atomic<AccomplishmentManager*> s_instance{nullptr};
};
