#pragma once
// The shared, reference-counted things a movie loads by URL, and the dependency
// walk that drives them without threads of their own. States only move forward:
// idle, loading, then done or failed.

#include "vesk/system/criticallock.h"
#include "vesk/system/orderedmap.h"
#include "vesk/system/refcounted.h"
#include "vesk/system/sharedstring.h"
#include "vesk/system/vesksystem.h"

#include <cstdint>
#include <new>
#include <utility>

namespace Vesk {

class HostStream;
class ResourceRegistry;

// The resolved URL (hashed and compared) and the URL as the movie gave it.
struct ResourceKey {
    SharedByteString resolved;
    SharedByteString given;
};

// A copy of from with its own zero-terminated buffer; false without memory.
bool CopyTerminated(const SharedByteString& from, SharedByteString* to);

// What a finished resource hands the core: its bytes.
struct ResourceData {
    const void* data = nullptr;
    uint32_t size = 0;
};

class Resource : public RefCounted {
public:
    enum State : int32_t { kIdle = 0, kLoading = 1, kDone = 2, kFailed = 3 };

    struct WalkContext {
        void* context;
        Resource* resource;
        int32_t added; // dependencies added while a slot runs
    };

    Resource();
    ~Resource() override;
    void DestroyAndFree() override;

    // Slots: start, step and on-failure run under the resource lock.
    virtual void Start(WalkContext*) {}
    virtual void Step(WalkContext*) {}
    virtual void OnFailure() {}
    // The bytes of a resource that serves data; none for the others.
    virtual ResourceData* Data() { return nullptr; }

    // The state, polled from the host stream for an external-state resource.
    int32_t GetState();
    void SetState(int32_t value);
    // Retains child and counts it in context (when given).
    bool AddDependency(Resource* child, WalkContext* context);
    uint32_t DependencyCount();
    // Retains unless the count already reached 0 (the object is being destroyed).
    bool TryRetain();

    static void Walk(Resource* resource, void* context);

    CriticalLock lock;
    OrderedMap<uint32_t, Resource*> dependencies;
    uint8_t externalState = 0;
    int32_t state = kIdle;
    HostStream* status = nullptr; // with externalState
    ResourceKey key;
    ResourceRegistry* registry = nullptr; // the registry that names it, if any

private:
    uint32_t m_nextDependency = 0;
};

// Host-allocated resources; null without memory.
template <typename T, typename... Args>
T* NewResource(Args&&... args) {
    void* storage = VeskSystem::HostAlloc(sizeof(T), alignof(T) > 8 ? 16 : 8, nullptr);
    return storage != nullptr ? new (storage) T(std::forward<Args>(args)...) : nullptr;
}

// A new resource named by a copy of key; null (and nothing kept) when either
// text cannot be copied.
template <typename T>
T* NewKeyedResource(const ResourceKey& key) {
    T* resource = NewResource<T>();
    if (resource != nullptr &&
        (!CopyTerminated(key.resolved, &resource->key.resolved) || !CopyTerminated(key.given, &resource->key.given))) {
        resource->Retain();
        resource->Release();
        return nullptr;
    }
    return resource;
}

// A resource whose state is its host stream's, polled by the walk.
class StreamStatusResource : public Resource {
public:
    explicit StreamStatusResource(HostStream* stream) {
        externalState = 1;
        status = stream;
    }
};

// Members that someone waits for together; loading until walked into another state.
class ResourceGroup : public Resource {
public:
    ResourceGroup() { state = kLoading; }
};

} // namespace Vesk
