#pragma once
// A library-wide map from resource keys to the live resources of one kind. The
// registry never owns them: a resource leaves its entry when it is destroyed.

#include "vesk/api/resource.h"
#include "vesk/system/criticallock.h"

#include <cstdint>

namespace Vesk {

class ResourceRegistry {
public:
    static constexpr uint32_t kBucketCount = 37;
    using Factory = Resource* (*)(const ResourceKey& key);

    explicit ResourceRegistry(Factory factory);
    ~ResourceRegistry();
    ResourceRegistry(const ResourceRegistry&) = delete;
    ResourceRegistry& operator=(const ResourceRegistry&) = delete;

    // h = h * 33 + byte (signed), 32-bit wrap; the bucket is h unsigned mod 37.
    static uint32_t Hash(const SharedByteString& resolved);
    static bool SameKey(const SharedByteString& a, const SharedByteString& b);

    // The live resource for key, retained; else a new one with one reference for
    // the caller. None without memory.
    Resource* FindOrCreate(const ResourceKey& key);
    // Drops the entry for key only when it still names resource.
    void Remove(const ResourceKey& key, const Resource* resource);
    uint32_t Count() const { return m_count; }

    // The library's registries, published while the library is started.
    static ResourceRegistry* ImageStreams();
    static ResourceRegistry* ImageMovies();
    static ResourceRegistry* MovieFiles();
    static void Publish(ResourceRegistry* imageStreams, ResourceRegistry* imageMovies, ResourceRegistry* movieFiles);

private:
    struct Entry {
        SharedByteString resolved;
        SharedByteString given;
        Resource* value;
        Entry* next;
    };
    void Unlink(Entry** link);

    CriticalLock m_lock;
    Entry** m_buckets = nullptr;
    uint32_t m_count = 0;
    Factory m_factory;
};

} // namespace Vesk
