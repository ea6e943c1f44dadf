#include "vesk/api/resourceregistry.h"

#include <cstring>

namespace Vesk {

namespace {
ResourceRegistry* g_imageStreams = nullptr;
ResourceRegistry* g_imageMovies = nullptr;
ResourceRegistry* g_movieFiles = nullptr;
} // namespace

ResourceRegistry::ResourceRegistry(Factory factory) : m_factory(factory) { m_lock.InitWithSpin(-1); }

ResourceRegistry::~ResourceRegistry() {
    if (m_buckets != nullptr) {
        for (uint32_t i = 0; i < kBucketCount; ++i) {
            while (m_buckets[i] != nullptr) {
                // Resources that outlive the registry must not reach back into it.
                __atomic_store_n(&m_buckets[i]->value->registry, nullptr, __ATOMIC_RELEASE);
                Unlink(&m_buckets[i]);
            }
        }
        VeskSystem::HostFree(m_buckets);
    }
    m_lock.Destroy();
}

uint32_t ResourceRegistry::Hash(const SharedByteString& resolved) {
    const char* p = resolved.Data();
    const size_t n = resolved.Length();
    auto byte = [p](size_t i) { return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(p[i]))); };
    // Four bytes a round: h * 33^4 + b0 * 33^3 + b1 * 33^2 + b2 * 33 + b3 is the same
    // value as four single steps, without their chain of dependent multiplies.
    uint32_t h = 0;
    size_t i = 0;
    for (; i + 4 <= n; i += 4)
        h = h * 1185921u + byte(i) * 35937u + byte(i + 1) * 1089u + byte(i + 2) * 33u + byte(i + 3);
    for (; i < n; ++i)
        h = h * 33u + byte(i);
    return h % kBucketCount;
}

bool ResourceRegistry::SameKey(const SharedByteString& a, const SharedByteString& b) {
    const size_t n = a.Length();
    if (n != b.Length())
        return false;
    return n == 0 || std::memcmp(a.Data(), b.Data(), n) == 0;
}

void ResourceRegistry::Unlink(Entry** link) {
    Entry* entry = *link;
    *link = entry->next;
    entry->~Entry();
    VeskSystem::HostFree(entry);
    --m_count;
}

Resource* ResourceRegistry::FindOrCreate(const ResourceKey& key) {
    CriticalLockScope guard(m_lock);
    const uint32_t bucket = Hash(key.resolved);
    if (m_buckets != nullptr) {
        for (Entry** link = &m_buckets[bucket]; *link != nullptr;) {
            Entry* entry = *link;
            if (!SameKey(entry->resolved, key.resolved)) {
                link = &entry->next;
                continue;
            }
            if (entry->value->TryRetain())
                return entry->value;
            // Being destroyed: counts as absent.
            __atomic_store_n(&entry->value->registry, nullptr, __ATOMIC_RELEASE);
            Unlink(link);
            break;
        }
    }
    if (m_buckets == nullptr) {
        m_buckets = static_cast<Entry**>(VeskSystem::HostAlloc(sizeof(Entry*) * kBucketCount, 8, nullptr));
        if (m_buckets == nullptr)
            return nullptr;
        std::memset(m_buckets, 0, sizeof(Entry*) * kBucketCount);
    }
    Resource* resource = m_factory(key);
    if (resource == nullptr)
        return nullptr;
    // The entry is found again by the resource's own key when it goes.
    if (!SameKey(resource->key.resolved, key.resolved) &&
        (!CopyTerminated(key.resolved, &resource->key.resolved) || !CopyTerminated(key.given, &resource->key.given))) {
        resource->Retain();
        resource->Release();
        return nullptr;
    }
    void* storage = VeskSystem::HostAlloc(sizeof(Entry), 8, nullptr);
    if (storage == nullptr) {
        resource->Retain();
        resource->Release();
        return nullptr;
    }
    resource->Retain();
    __atomic_store_n(&resource->registry, this, __ATOMIC_RELEASE);
    m_buckets[bucket] = new (storage) Entry{key.resolved, key.given, resource, m_buckets[bucket]};
    ++m_count;
    return resource;
}

void ResourceRegistry::Remove(const ResourceKey& key, const Resource* resource) {
    CriticalLockScope guard(m_lock);
    if (m_buckets == nullptr)
        return;
    for (Entry** link = &m_buckets[Hash(key.resolved)]; *link != nullptr; link = &(*link)->next) {
        if ((*link)->value == resource) {
            Unlink(link);
            return;
        }
    }
}

ResourceRegistry* ResourceRegistry::ImageStreams() { return __atomic_load_n(&g_imageStreams, __ATOMIC_ACQUIRE); }
ResourceRegistry* ResourceRegistry::ImageMovies() { return __atomic_load_n(&g_imageMovies, __ATOMIC_ACQUIRE); }
ResourceRegistry* ResourceRegistry::MovieFiles() { return __atomic_load_n(&g_movieFiles, __ATOMIC_ACQUIRE); }

void ResourceRegistry::Publish(ResourceRegistry* imageStreams, ResourceRegistry* imageMovies,
                               ResourceRegistry* movieFiles) {
    __atomic_store_n(&g_imageStreams, imageStreams, __ATOMIC_RELEASE);
    __atomic_store_n(&g_imageMovies, imageMovies, __ATOMIC_RELEASE);
    __atomic_store_n(&g_movieFiles, movieFiles, __ATOMIC_RELEASE);
}

} // namespace Vesk
