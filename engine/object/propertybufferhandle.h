#pragma once
// A holder's handle on one property buffer entry. Every handle counts in the
// entry's handle count, strong ones also in its strong count; the buffer
// reclaims entries nobody holds. The handle never frees its entry.

#include "engine/object/propertyaccessor.h"
#include "engine/object/propertytypeinfo.h"

#include <cstdint>

class ManagedObject;
class Object;
struct PropertyBufferEntry;

class PropertyBufferHandle {
public:
    PropertyBufferHandle() = default;
    PropertyBufferHandle(const PropertyBufferHandle& other);
    PropertyBufferHandle& operator=(const PropertyBufferHandle& other);
    ~PropertyBufferHandle() { Release(); }

    // Bind the property of the object's class (or of the given class) by id;
    // an unknown id, or a buffer that has no room, leaves the handle empty.
    // Each first releases what the handle held.
    void Bind(ManagedObject* owner, Object* object, uint32_t propertyID, int32_t index, bool weak, bool direct);
    void BindInClass(ManagedObject* owner, void* object, ClassID classID, uint32_t propertyID, int32_t index,
                     bool weak, bool direct);
    // For a property whose place and type the caller has resolved.
    void BindAddress(ManagedObject* owner, const PropertyAccessor& accessor, PropertyTypeInfo info, int32_t index,
                     bool weak, bool direct);

    void Release();
    // Forgets the entry without touching its counts (raw storage being set up).
    void Clear() {
        m_entry = nullptr;
        m_weak = 0;
    }
    // Bound to an entry still attached to its object group.
    bool IsValid() const;
    bool operator==(const PropertyBufferHandle& other) const {
        return m_entry == other.m_entry && m_weak == other.m_weak;
    }
    uint32_t GetStrongCount() const;
    uint32_t GetHandleCount() const;
    PropertyBufferEntry* GetEntry() const { return m_entry; }
    bool IsWeak() const { return m_weak != 0; }

    // Forwarded to the buffer, which takes its own lock; valid handles only.
    void Write(const void* source) const;
    void Read(void* destination) const;
    void TakeSnapshot() const;
    void RestoreSnapshot() const;
    void ReadSnapshot(void* destination) const;
    bool IsWritten() const;
    bool HasValue() const;
    bool HasSnapshot() const;

private:
    void Take(PropertyBufferEntry* entry, bool weak);

    PropertyBufferEntry* m_entry = nullptr;
    uint8_t m_weak = 0;
};

// Sets one property of the object by id through the buffer (index -1: the
// whole property). An unknown id does nothing.
void SetPropertyBufferValue(const void* source, ManagedObject* owner, Object* object, uint32_t propertyID,
                            int32_t index);
