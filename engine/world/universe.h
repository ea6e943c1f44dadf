#pragma once
// The universe (object 2107): the object that outlives every world. At start-up the
// bootstrap sorts its components by order and attaches them; the frame calls the
// universe-component callbacks in registration order, and the world restart its
// three hooks.

#include "engine/object/handle.h"
#include "engine/object/managedobject.h"
#include "kestle/containers/smallarray.h"

#include <atomic>

class UniverseComponent;

class Universe : public ManagedObject {
    KV_REFLECTED_CLASS(Universe)

public:
    static constexpr ObjectID kObjectID = 2107;
    using ComponentCallback = void (*)(void* user);

    Universe() = default;
    ~Universe() override = default;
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

    // Components stay in place among equal orders; empty references are kept.
    void SortComponents();
    // Each live component receives this universe.
    void AttachComponents();
    SmallArray<Reference>& GetComponents() { return m_components; }

private:
    struct Entry {
        ComponentCallback callback;
        void* user;
        bool operator==(const Entry& other) const { return callback == other.callback && user == other.user; }
    };
    SmallArray<Entry> m_callbacks;
    SmallArray<Reference> m_components;
    static inline std::atomic<Universe*> s_instance{nullptr};
};
