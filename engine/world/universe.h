#pragma once
// The universe as the frame and the world restart see it: the universe-component
// callbacks that its step calls in registration order, and its three restart hooks.

#include "kestle/containers/smallarray.h"

#include <atomic>

class Universe {
public:
    using ComponentCallback = void (*)(void* user);

    Universe() = default;
    virtual ~Universe() = default;
    Universe(const Universe&) = delete;
    Universe& operator=(const Universe&) = delete;

    static Universe* Get() { return s_instance.load(std::memory_order_acquire); }
    static Universe* SetInstance(Universe* u) { return s_instance.exchange(u); }

    // False when the callback could not be stored.
    bool RegisterCallback(ComponentCallback callback, void* user);
    bool UnregisterCallback(ComponentCallback callback, void* user);
    // Every registered callback with its user data, in registration order.
    void Step();

    // Before the worlds are suspended, after, and at the restart's end.
    virtual void RestartHook1() {}
    virtual void RestartHook2() {}
    virtual void RestartHook3() {}

private:
    struct Entry {
        ComponentCallback callback;
        void* user;
        bool operator==(const Entry& other) const { return callback == other.callback && user == other.user; }
    };
    SmallArray<Entry> m_callbacks;
    static inline std::atomic<Universe*> s_instance{nullptr};
};
