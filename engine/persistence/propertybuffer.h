#pragma once
// Buffered access to reflected property values for code that runs on task
// threads during a frame. Each entry keeps three copies of one value: A the
// buffered current value that readers see and writers change, B a snapshot, C
// the value the property had before the first write. At the frame's start,
// while no task runs, Sync applies pending writes and refreshes A; a world
// restart's Flush writes every touched property back to C and empties the
// buffer. Immediate entries, and every entry while the synchronisation point is
// open, go straight to the object.
//
// Both pools hold 5000 members; acquiring beyond that gives null (reported), and
// callers must check.

#include "engine/object/handle.h"
#include "engine/object/judylarray.h"
#include "engine/object/propertyaccessor.h"
#include "engine/object/propertytypeinfo.h"
#include "kestle/containers/smallarray.h"
#include "kestle/thread/criticalsection.h"

#include <atomic>
#include <cstdint>

class ManagedObject;
struct PropertyBufferGroup;

struct PropertyBufferEntry {
    static constexpr uint32_t kImmediate = 0x001;
    static constexpr uint32_t kPendingWrite = 0x002;
    static constexpr uint32_t kWritten = 0x004;
    static constexpr uint32_t kValidA = 0x008;
    static constexpr uint32_t kSnapshotRequested = 0x010;
    static constexpr uint32_t kValidB = 0x020;
    static constexpr uint32_t kSavedC = 0x040;
    static constexpr uint32_t kPending = 0x080;
    static constexpr uint32_t kTouched = 0x100;
    // Cleared when an entry leaves the pending list.
    static constexpr uint32_t kDroppedMask = 0x0B2;

    // While free: the next free entry.
    PropertyBufferGroup* group;
    PropertyAccessor accessor;
    PropertyTypeInfo info;
    int32_t index;
    void* slotA;
    void* slotB;
    void* slotC;
    std::atomic<uint32_t> users;
    std::atomic<uint32_t> modeZeroUsers;
    uint32_t flags;
    // The type of one slot: the element for an indexed array entry, else the whole value.
    PropertyTypeInfo slotInfo;
    PropertyBufferEntry* nextFree;
};

struct PropertyBufferGroup {
    // The buffered object (the key of the map).
    void* object;
    Handle owner;
    SmallArray<PropertyBufferEntry*> entries;
    uint8_t hasOwner;
    PropertyBufferGroup* nextFree;
};

class PropertyBuffer {
public:
    static constexpr uint32_t kPoolCapacity = 5000;

    static PropertyBuffer* Get() { return s_instance; }
    static PropertyBuffer* Create();
    static void Destroy();

    PropertyBuffer();
    ~PropertyBuffer();
    PropertyBuffer(const PropertyBuffer&) = delete;
    PropertyBuffer& operator=(const PropertyBuffer&) = delete;

    // Allocates both pools; false when memory is short.
    bool Init();
    void Shutdown();

    // Null when a pool is exhausted or memory is short (reported).
    PropertyBufferEntry* AcquireEntry(ManagedObject* owner, const PropertyAccessor& accessor, PropertyTypeInfo info,
                                      int32_t index, bool immediate);
    void Write(PropertyBufferEntry* entry, const void* value);
    void Read(PropertyBufferEntry* entry, void* destination);
    void RequestSnapshot(PropertyBufferEntry* entry);
    void CommitSnapshot(PropertyBufferEntry* entry);
    void ReadSnapshot(PropertyBufferEntry* entry, void* destination);

    void BeginSync() { m_syncOpen = 1; }
    void Sync();
    void EndSync();
    void Flush();
    void ReleaseUnused();
    void CleanupGroups();

    uint32_t GetPendingCount() const { return m_pending.GetSize(); }
    uint32_t GetGroupCount() const { return m_groups.GetSize(); }
    uint32_t GetFreeEntryCount() const;
    uint32_t GetFreeGroupCount() const;
    bool IsSyncOpen() const { return m_syncOpen != 0; }

private:
    void ReadCurrent(PropertyBufferEntry* entry, void* destination) const;
    void WriteCurrent(PropertyBufferEntry* entry, const void* value) const;
    void Copy(PropertyBufferEntry* entry, const void* source, void* destination) const;
    bool OwnerAlive(const PropertyBufferGroup* group) const;
    void DestroyEntry(PropertyBufferEntry* entry);
    void ReleaseGroup(PropertyBufferGroup* group);
    void RemovePending(uint32_t i);
    void DropUnused();
    void ReleasePools();
    bool HandleManagerImmediate() const;

    Kestle::CriticalSection m_lock;
    PropertyBufferEntry* m_entryBlock = nullptr;
    PropertyBufferEntry* m_freeEntries = nullptr;
    uint32_t m_entryCapacity = kPoolCapacity;
    SmallArray<PropertyBufferEntry*> m_pending;
    PropertyBufferGroup* m_groupBlock = nullptr;
    PropertyBufferGroup* m_freeGroups = nullptr;
    uint32_t m_groupCapacity = kPoolCapacity;
    SmallArray<PropertyBufferGroup*> m_groups;
    Engine::JudyLArray m_map;
    uint8_t m_syncOpen = 0;

    static PropertyBuffer* s_instance;
};
