#include "engine/persistence/propertybuffer.h"

#include "engine/object/handlecontainer.h"
#include "engine/object/handlemanager.h"
#include "kestle/memory/profiler.h"
#include "kestle/memory/memalloc.h"

#include <cstdio>
#include <cstring>
#include <new>

PropertyBuffer* PropertyBuffer::s_instance = nullptr;

namespace {

struct BufferHold {
    explicit BufferHold(Kestle::CriticalSection& lock) : m_lock(lock) { m_lock.Enter(); }
    ~BufferHold() { m_lock.Leave(); }
    Kestle::CriticalSection& m_lock;
};

// Descriptor flags of a member that Flush never writes back.
constexpr uint32_t kNotRestoredFlags = 0x80 | 0x10;

bool IsEmbeddedObject(uint32_t type) { return type == kTypeObject || type == kTypeBaseObject; }

} // namespace

PropertyBuffer* PropertyBuffer::Create() {
    if (!s_instance)
        s_instance = new PropertyBuffer();
    return s_instance;
}

void PropertyBuffer::Destroy() {
    delete s_instance;
    s_instance = nullptr;
}

PropertyBuffer::PropertyBuffer() = default;

PropertyBuffer::~PropertyBuffer() {
    m_syncOpen = 1;
    m_groups.Clear();
    m_pending.Clear();
    m_map.FreeAll();
    ReleasePools();
}

bool PropertyBuffer::Init() {
    System::Profiler::Scope scope("PropertyBuffer");
    if (m_groupBlock || m_entryBlock)
        return true;
    m_groupBlock = static_cast<PropertyBufferGroup*>(
        System::Memory::AllocateBlockAligned(sizeof(PropertyBufferGroup) * m_groupCapacity, alignof(PropertyBufferGroup)));
    m_entryBlock = static_cast<PropertyBufferEntry*>(
        System::Memory::AllocateBlockAligned(sizeof(PropertyBufferEntry) * m_entryCapacity, alignof(PropertyBufferEntry)));
    if (!m_groupBlock || !m_entryBlock) {
        std::fprintf(stderr, "PropertyBuffer: no memory for the pools\n");
        System::Memory::FreeAndNull(m_groupBlock);
        System::Memory::FreeAndNull(m_entryBlock);
        return false;
    }
    std::memset(static_cast<void*>(m_groupBlock), 0, sizeof(PropertyBufferGroup) * m_groupCapacity);
    std::memset(static_cast<void*>(m_entryBlock), 0, sizeof(PropertyBufferEntry) * m_entryCapacity);
    m_freeGroups = nullptr;
    for (uint32_t i = m_groupCapacity; i-- > 0;) {
        m_groupBlock[i].nextFree = m_freeGroups;
        m_freeGroups = &m_groupBlock[i];
    }
    m_freeEntries = nullptr;
    for (uint32_t i = m_entryCapacity; i-- > 0;) {
        m_entryBlock[i].nextFree = m_freeEntries;
        m_freeEntries = &m_entryBlock[i];
    }
    return true;
}

void PropertyBuffer::Shutdown() {
    m_syncOpen = 1;
    m_groups.Clear();
    m_map.FreeAll();
    m_pending.Clear();
    ReleasePools();
    if (HandleManagerImmediate())
        CleanupGroups();
    m_syncOpen = 0;
}

bool PropertyBuffer::HandleManagerImmediate() const {
    HandleManager* manager = HandleManager::Get();
    return manager && manager->GetMode() == HandleManager::kModeImmediate;
}

uint32_t PropertyBuffer::GetFreeEntryCount() const {
    uint32_t n = 0;
    for (const PropertyBufferEntry* e = m_freeEntries; e; e = e->nextFree)
        ++n;
    return n;
}

uint32_t PropertyBuffer::GetFreeGroupCount() const {
    uint32_t n = 0;
    for (const PropertyBufferGroup* g = m_freeGroups; g; g = g->nextFree)
        ++n;
    return n;
}

void PropertyBuffer::Copy(PropertyBufferEntry* entry, const void* source, void* destination) const {
    if (source && destination && source != destination)
        entry->slotInfo.CopyValue(source, destination);
}

void PropertyBuffer::ReadCurrent(PropertyBufferEntry* entry, void* destination) const {
    if (!destination)
        return;
    if (IsEmbeddedObject(entry->slotInfo.GetType())) {
        void* object = nullptr;
        entry->accessor.GetValue(&object, entry->index, true);
        Copy(entry, object, destination);
        return;
    }
    entry->accessor.GetValue(destination, entry->index, true);
}

void PropertyBuffer::WriteCurrent(PropertyBufferEntry* entry, const void* value) const {
    if (value)
        entry->accessor.SetValue(value, entry->index, true);
}

bool PropertyBuffer::OwnerAlive(const PropertyBufferGroup* group) const {
    if (!group->hasOwner)
        return true;
    const HandleContainer* container = group->owner.GetContainer();
    return container->ReadRaw() != nullptr && container->IsPublished();
}

PropertyBufferEntry* PropertyBuffer::AcquireEntry(ManagedObject* owner, const PropertyAccessor& accessor,
                                                  PropertyTypeInfo info, int32_t index, bool immediate) {
    BufferHold hold(m_lock);
    void* object = accessor.GetObject();
    const bool array = PropertyTypeTable::IsArrayKind(info.GetType());
    auto* group = reinterpret_cast<PropertyBufferGroup*>(m_map.Get(uintptr_t(object)));
    if (group) {
        for (PropertyBufferEntry* entry : group->entries) {
            if (entry->accessor.GetObject() != object || !entry->accessor.IsSameProperty(accessor))
                continue;
            if (array && entry->index != index)
                continue;
            if (((entry->flags & PropertyBufferEntry::kImmediate) != 0) != immediate)
                continue;
            if (!(entry->flags & PropertyBufferEntry::kPending)) {
                const uint32_t before = m_pending.GetSize();
                if (m_pending.PushBack(entry) == before)
                    return nullptr;
                entry->flags |= PropertyBufferEntry::kPending;
            }
            return entry;
        }
    }

    // Both members are checked before anything is taken, so a refusal changes nothing.
    if (!m_freeEntries || (!group && !m_freeGroups)) {
        std::fprintf(stderr, "PropertyBuffer: %s pool exhausted (%u members)\n", m_freeEntries ? "group" : "entry",
                     kPoolCapacity);
        return nullptr;
    }
    const PropertyTypeInfo slotInfo = (array && index >= 0) ? info.GetElementTypeInfo() : info;
    const int32_t size = slotInfo.GetSize();
    void* block = nullptr;
    if (size > 0) {
        block = System::Memory::AllocateBlockAligned(size_t(size) * 3, 16);
        if (!block) {
            std::fprintf(stderr, "PropertyBuffer: no memory for value slots\n");
            return nullptr;
        }
    }

    if (!group) {
        group = m_freeGroups;
        m_freeGroups = group->nextFree;
        new (group) PropertyBufferGroup{object, owner ? Handle(owner) : Handle(), {}, uint8_t(owner ? 1 : 0), nullptr};
        const uint32_t before = m_groups.GetSize();
        if (m_groups.PushBack(group) == before || !m_map.Set(uintptr_t(object), uintptr_t(group))) {
            m_groups.RemoveValue(group);
            group->~PropertyBufferGroup();
            group->nextFree = m_freeGroups;
            m_freeGroups = group;
            System::Memory::FreeBlock(block);
            return nullptr;
        }
    }

    PropertyBufferEntry* entry = m_freeEntries;
    m_freeEntries = entry->nextFree;
    entry->group = group;
    entry->accessor = accessor;
    entry->info = info;
    entry->slotInfo = slotInfo;
    entry->index = index;
    entry->slotA = block;
    entry->slotB = block ? static_cast<char*>(block) + size : nullptr;
    entry->slotC = block ? static_cast<char*>(block) + 2 * size : nullptr;
    if (block) {
        slotInfo.ConstructValue(entry->slotA);
        slotInfo.ConstructValue(entry->slotB);
        slotInfo.ConstructValue(entry->slotC);
    }
    entry->users.store(0);
    entry->modeZeroUsers.store(0);
    entry->flags = immediate ? PropertyBufferEntry::kImmediate : 0;
    entry->nextFree = nullptr;

    if (!m_syncOpen || immediate) {
        if (immediate) {
            entry->flags |= PropertyBufferEntry::kValidA;
            ReadCurrent(entry, entry->slotC);
            entry->flags |= PropertyBufferEntry::kSavedC;
        }
    } else {
        ReadCurrent(entry, entry->slotA);
        ReadCurrent(entry, entry->slotC);
        entry->flags |= PropertyBufferEntry::kValidA | PropertyBufferEntry::kSavedC;
    }

    const uint32_t groupBefore = group->entries.GetSize();
    const uint32_t pendingBefore = m_pending.GetSize();
    if (group->entries.PushBack(entry) == groupBefore || m_pending.PushBack(entry) == pendingBefore) {
        group->entries.RemoveValue(entry);
        entry->group = nullptr;
        DestroyEntry(entry);
        return nullptr;
    }
    entry->flags |= PropertyBufferEntry::kPending;
    return entry;
}

void PropertyBuffer::Write(PropertyBufferEntry* entry, const void* value) {
    BufferHold hold(m_lock);
    uint32_t& flags = entry->flags;
    if ((flags & PropertyBufferEntry::kImmediate) || m_syncOpen) {
        if (!(flags & PropertyBufferEntry::kSavedC)) {
            ReadCurrent(entry, entry->slotC);
            flags |= PropertyBufferEntry::kSavedC;
        }
        WriteCurrent(entry, value);
        if (!(flags & PropertyBufferEntry::kImmediate) && !(flags & PropertyBufferEntry::kValidA)) {
            Copy(entry, value, entry->slotA);
            flags |= PropertyBufferEntry::kValidA;
        }
        flags |= PropertyBufferEntry::kTouched | PropertyBufferEntry::kWritten;
        return;
    }
    Copy(entry, value, entry->slotA);
    flags |= PropertyBufferEntry::kPendingWrite | PropertyBufferEntry::kWritten | PropertyBufferEntry::kValidA |
             PropertyBufferEntry::kTouched;
}

void PropertyBuffer::Read(PropertyBufferEntry* entry, void* destination) {
    BufferHold hold(m_lock);
    uint32_t& flags = entry->flags;
    if (flags & PropertyBufferEntry::kImmediate) {
        ReadCurrent(entry, destination);
    } else if (m_syncOpen) {
        ReadCurrent(entry, destination);
        if (!(flags & PropertyBufferEntry::kValidA)) {
            ReadCurrent(entry, entry->slotA);
            flags |= PropertyBufferEntry::kValidA;
        }
    } else if (flags & PropertyBufferEntry::kValidA) {
        Copy(entry, entry->slotA, destination);
    }
}

void PropertyBuffer::RequestSnapshot(PropertyBufferEntry* entry) {
    BufferHold hold(m_lock);
    uint32_t& flags = entry->flags;
    if (flags & PropertyBufferEntry::kImmediate) {
        ReadCurrent(entry, entry->slotB);
        flags |= PropertyBufferEntry::kValidB;
    } else if (m_syncOpen) {
        ReadCurrent(entry, entry->slotB);
        flags = (flags & ~PropertyBufferEntry::kSnapshotRequested) | PropertyBufferEntry::kValidB;
        if (!(flags & PropertyBufferEntry::kValidA)) {
            ReadCurrent(entry, entry->slotA);
            flags |= PropertyBufferEntry::kValidA;
        }
    } else if (flags & PropertyBufferEntry::kValidA) {
        Copy(entry, entry->slotA, entry->slotB);
        flags |= PropertyBufferEntry::kValidB;
    } else {
        flags |= PropertyBufferEntry::kSnapshotRequested;
    }
}

void PropertyBuffer::CommitSnapshot(PropertyBufferEntry* entry) {
    BufferHold hold(m_lock);
    uint32_t& flags = entry->flags;
    if (!(flags & PropertyBufferEntry::kValidB))
        return;
    if (flags & PropertyBufferEntry::kImmediate) {
        WriteCurrent(entry, entry->slotB);
        flags |= PropertyBufferEntry::kTouched | PropertyBufferEntry::kWritten;
    } else if (m_syncOpen) {
        WriteCurrent(entry, entry->slotB);
        flags = (flags & ~PropertyBufferEntry::kPendingWrite) | PropertyBufferEntry::kTouched |
                PropertyBufferEntry::kWritten;
    } else {
        Copy(entry, entry->slotB, entry->slotA);
        flags |= PropertyBufferEntry::kTouched | PropertyBufferEntry::kWritten | PropertyBufferEntry::kPendingWrite;
    }
}

void PropertyBuffer::ReadSnapshot(PropertyBufferEntry* entry, void* destination) {
    BufferHold hold(m_lock);
    if (entry->flags & PropertyBufferEntry::kValidB)
        Copy(entry, entry->slotB, destination);
}

void PropertyBuffer::RemovePending(uint32_t i) {
    PropertyBufferEntry* entry = m_pending[i];
    m_pending.Remove(i);
    entry->flags &= ~PropertyBufferEntry::kDroppedMask;
    if (!entry->group)
        DestroyEntry(entry);
}

void PropertyBuffer::Sync() {
    BufferHold hold(m_lock);
    for (uint32_t i = 0; i < m_pending.GetSize(); ++i) {
        PropertyBufferEntry* entry = m_pending[i];
        uint32_t& flags = entry->flags;
        if (!(flags & PropertyBufferEntry::kImmediate) && entry->group && OwnerAlive(entry->group)) {
            if (!(flags & PropertyBufferEntry::kSavedC)) {
                ReadCurrent(entry, entry->slotC);
                flags |= PropertyBufferEntry::kSavedC;
            }
            if (flags & PropertyBufferEntry::kSnapshotRequested) {
                ReadCurrent(entry, entry->slotB);
                flags = (flags & ~PropertyBufferEntry::kSnapshotRequested) | PropertyBufferEntry::kValidB;
            }
            if (flags & PropertyBufferEntry::kPendingWrite) {
                WriteCurrent(entry, entry->slotA);
                flags &= ~PropertyBufferEntry::kPendingWrite;
            } else {
                ReadCurrent(entry, entry->slotA);
                flags |= PropertyBufferEntry::kValidA;
            }
        }
        flags &= ~PropertyBufferEntry::kWritten;
        if (entry->users.load(std::memory_order_acquire) == 0) {
            RemovePending(i);
            --i;
        }
    }
    CleanupGroups();
}

void PropertyBuffer::EndSync() {
    if (HandleManagerImmediate())
        CleanupGroups();
    m_syncOpen = 0;
}

void PropertyBuffer::CleanupGroups() {
    bool removed;
    do {
        removed = false;
        for (uint32_t i = 0; i < m_groups.GetSize(); ++i) {
            PropertyBufferGroup* group = m_groups[i];
            if (!group->hasOwner || group->owner.GetContainer()->ReadRaw() != nullptr)
                continue;
            m_groups.Remove(i);
            --i;
            m_map.Remove(uintptr_t(group->object));
            ReleaseGroup(group);
            removed = true;
        }
    } while (removed && HandleManagerImmediate());
}

void PropertyBuffer::DestroyEntry(PropertyBufferEntry* entry) {
    if (entry->slotA) {
        entry->slotInfo.DestroyValue(entry->slotA);
        entry->slotInfo.DestroyValue(entry->slotB);
        entry->slotInfo.DestroyValue(entry->slotC);
        System::Memory::FreeBlock(entry->slotA);
    }
    entry->accessor.Clear();
    entry->slotA = entry->slotB = entry->slotC = nullptr;
    entry->group = nullptr;
    entry->flags = 0;
    entry->nextFree = m_freeEntries;
    m_freeEntries = entry;
}

void PropertyBuffer::ReleaseGroup(PropertyBufferGroup* group) {
    for (PropertyBufferEntry* entry : group->entries) {
        entry->group = nullptr;
        if (!(entry->flags & PropertyBufferEntry::kPending))
            DestroyEntry(entry);
    }
    group->~PropertyBufferGroup();
    group->object = nullptr;
    group->nextFree = m_freeGroups;
    m_freeGroups = group;
}

void PropertyBuffer::Flush() {
    System::Profiler::Scope scope("PropertyBuffer");
    m_syncOpen = 1;
    for (PropertyBufferGroup* group : m_groups) {
        for (PropertyBufferEntry* entry : group->entries) {
            const uint32_t flags = entry->flags;
            if (!(flags & PropertyBufferEntry::kSavedC) || !(flags & PropertyBufferEntry::kTouched))
                continue;
            const PropertyDescriptor* descriptor = entry->accessor.GetDescriptor();
            if (descriptor && (descriptor->flags & kNotRestoredFlags) == kNotRestoredFlags)
                continue;
            if (group->hasOwner && !OwnerAlive(group))
                break;
            WriteCurrent(entry, entry->slotC);
        }
        ReleaseGroup(group);
    }
    m_groups.ResetSize();
    m_map.FreeAll();
    if (HandleManagerImmediate())
        CleanupGroups();
    m_syncOpen = 0;
}

void PropertyBuffer::ReleaseUnused() {
    m_syncOpen = 1;
    for (uint32_t i = 0; i < m_pending.GetSize(); ++i) {
        if (m_pending[i]->users.load(std::memory_order_acquire) == 0) {
            RemovePending(i);
            --i;
        }
    }
    if (HandleManagerImmediate())
        CleanupGroups();
    m_syncOpen = 0;
}

void PropertyBuffer::ReleasePools() {
    // Free members are marked first; every other member is live and released.
    constexpr uint32_t kBits = (kPoolCapacity + 7) / 8;
    if (m_groupBlock) {
        uint8_t free[kBits] = {};
        for (PropertyBufferGroup* g = m_freeGroups; g; g = g->nextFree) {
            const uint32_t i = uint32_t(g - m_groupBlock);
            free[i / 8] |= uint8_t(1u << (i % 8));
        }
        for (uint32_t i = 0; i < m_groupCapacity; ++i)
            if (!(free[i / 8] & (1u << (i % 8))))
                ReleaseGroup(&m_groupBlock[i]);
    }
    if (m_entryBlock) {
        uint8_t free[kBits] = {};
        for (PropertyBufferEntry* e = m_freeEntries; e; e = e->nextFree) {
            const uint32_t i = uint32_t(e - m_entryBlock);
            free[i / 8] |= uint8_t(1u << (i % 8));
        }
        for (uint32_t i = 0; i < m_entryCapacity; ++i)
            if (!(free[i / 8] & (1u << (i % 8))))
                DestroyEntry(&m_entryBlock[i]);
    }
    System::Memory::FreeAndNull(m_groupBlock);
    System::Memory::FreeAndNull(m_entryBlock);
    m_freeGroups = nullptr;
    m_freeEntries = nullptr;
}
