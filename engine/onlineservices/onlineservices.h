#pragma once
// The online services as the frame and the engine context reach them: the four
// per-frame updates of the UpdateTracking task (online services, brand client, news,
// player statistics, in that order) and the three tracking events.

#include <atomic>

class World;

class OnlineServices {
public:
    OnlineServices() = default;
    virtual ~OnlineServices() = default;
    OnlineServices(const OnlineServices&) = delete;
    OnlineServices& operator=(const OnlineServices&) = delete;

    static OnlineServices* Get() { return s_instance.load(std::memory_order_acquire); }
    static OnlineServices* SetInstance(OnlineServices* s) { return s_instance.exchange(s); }

    virtual void UpdateServices() {}
    virtual void UpdateBrandClient() {}
    virtual void UpdateNews() {}
    virtual void UpdatePlayerStatistics() {}

    virtual void TrackGameStop() {}
    virtual void TrackWorldChange(World* world) { (void)world; }
    virtual void TrackWorldUnload(World* world) { (void)world; }

private:
    static inline std::atomic<OnlineServices*> s_instance{nullptr};
};
