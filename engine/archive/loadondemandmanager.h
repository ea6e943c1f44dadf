#pragma once
// The managers of the loading side that the engine's start-up creates: the
// load-on-demand manager with its list, the object pack and object bank managers, and
// the content-loading support object. Each is a process-wide object created once and
// never destroyed by the game; none has per-frame work yet.

#include "engine/object/propertytype.h"
#include "kestle/containers/smallarray.h"

#include <atomic>

class LoadOnDemandManager {
public:
    static LoadOnDemandManager* Get() { return s_instance.load(std::memory_order_acquire); }
    static LoadOnDemandManager* Create() {
        if (!Get())
            s_instance.store(new LoadOnDemandManager, std::memory_order_release);
        return Get();
    }
    // Object ids loaded when first asked for.
    SmallArray<ObjectID>& GetList() { return m_list; }

private:
    SmallArray<ObjectID> m_list;
    static inline std::atomic<LoadOnDemandManager*> s_instance{nullptr};
};

class ObjectPackManager {
public:
    static ObjectPackManager* Get() { return s_instance.load(std::memory_order_acquire); }
    static ObjectPackManager* InitializeManager() {
        if (!Get())
            s_instance.store(new ObjectPackManager, std::memory_order_release);
        return Get();
    }

private:
    static inline std::atomic<ObjectPackManager*> s_instance{nullptr};
};

class ObjectBankManager {
public:
    static ObjectBankManager* Get() { return s_instance.load(std::memory_order_acquire); }
    static ObjectBankManager* InitializeManager() {
        if (!Get())
            s_instance.store(new ObjectBankManager, std::memory_order_release);
        return Get();
    }

private:
    static inline std::atomic<ObjectBankManager*> s_instance{nullptr};
};

inline ObjectBankManager* ObjectBankManagerInitializeManager() { return ObjectBankManager::InitializeManager(); }

class ContentLoadingSupport {
public:
    static ContentLoadingSupport* Get() { return s_instance.load(std::memory_order_acquire); }
    static ContentLoadingSupport* Create() {
        if (!Get())
            s_instance.store(new ContentLoadingSupport, std::memory_order_release);
        return Get();
    }

private:
    static inline std::atomic<ContentLoadingSupport*> s_instance{nullptr};
};
