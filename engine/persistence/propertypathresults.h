#pragma once
// What a path resolution works with and produces. Entries, the entry pool and
// the frontiers exist only inside one resolution and use inline storage, so a
// resolution that stays within 32 frontier entries and 4 children per entry
// allocates nothing. Result records stay in the caller's list until cleared.

#include "engine/persistence/persistencerecord.h"
#include "engine/object/propertyaccessor.h"
#include "kestle/containers/smallarray.h"

#include <cstdint>

class ClassDescriptor;
class ManagedObject;
class PropertyDescriptor;
class PropertyPath;
class InstancingContext;

struct PropertyPathEntry {
    static constexpr int32_t kNoIndex = 0xFFFF;
    static constexpr int32_t kWholeArray = -1;

    void* owner = nullptr;
    const ClassDescriptor* ownerClass = nullptr;
    // Null for plain values and for an empty last pointer.
    void* candidate = nullptr;
    const ClassDescriptor* candidateClass = nullptr;
    const PropertyDescriptor* property = nullptr;
    int32_t index = kWholeArray;
    PropertyAccessor value;
    PropertyPathEntry* parent = nullptr;
    uintptr_t reserved = 0;
    ManagedObject* managedOwner = nullptr;
    uint8_t readOnly = 0;
    InlineSmallArray<PropertyPathEntry*, 4> children;
};

class PropertyPathEntryPool {
public:
    static constexpr uint32_t kCapacity = 256;

    PropertyPathEntryPool() = default;
    ~PropertyPathEntryPool();
    PropertyPathEntryPool(const PropertyPathEntryPool&) = delete;
    PropertyPathEntryPool& operator=(const PropertyPathEntryPool&) = delete;

    // A default entry, or null when the pool is full.
    PropertyPathEntry* Add();
    uint32_t GetCount() const { return m_count; }
    bool IsFull() const { return m_count == kCapacity; }

private:
    alignas(PropertyPathEntry) unsigned char m_storage[kCapacity * sizeof(PropertyPathEntry)];
    uint32_t m_count = 0;
};

struct PropertyPathResult {
    PropertyAccessor value;
    const PropertyDescriptor* property = nullptr;
    int32_t index = PropertyPathEntry::kWholeArray;
    PersistenceHandle record;
};

class PropertyPathResults {
public:
    static constexpr uint32_t kInlineResults = 4;

    PropertyPathResults() { UseInlineStorage(); }
    PropertyPathResults(const PropertyPath& path, void* root, InstancingContext* context, uint8_t weak,
                        int32_t persistenceMode);
    PropertyPathResults(const PropertyPath& path, void* root, const ClassDescriptor* rootClass,
                        InstancingContext* context, uint8_t weak, int32_t persistenceMode);
    ~PropertyPathResults();
    PropertyPathResults(const PropertyPathResults&) = delete;
    PropertyPathResults& operator=(const PropertyPathResults&) = delete;

    bool Resolve(const PropertyPath& path, void* root, const ClassDescriptor* rootClass, InstancingContext* context,
                 uint8_t weak, int32_t persistenceMode);
    void Clear();

    // False when some record's persistence handle lost its value.
    bool AllValid() const;
    uint32_t StrongHolderCount(uint32_t i) const;
    bool IsSoleHolder(uint32_t i) const;

    uint32_t GetCount() const { return m_results.GetSize(); }
    const PropertyPathResult& operator[](uint32_t i) const { return m_results[i]; }
    PropertyPathResult& operator[](uint32_t i) { return m_results[i]; }
    uint8_t GetWeak() const { return m_weak; }

private:
    friend class PropertyPath;
    void UseInlineStorage();
    void Append(const PropertyPathResult& result);

    alignas(PropertyPathResult) unsigned char m_inline[kInlineResults * sizeof(PropertyPathResult)];
    SmallArray<PropertyPathResult> m_results;
    uint8_t m_weak = 0;
};
