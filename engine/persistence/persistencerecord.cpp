#include "engine/persistence/persistencerecord.h"

#include "engine/object/managedobject.h"
#include "kestle/containers/smallarray.h"
#include "kestle/thread/criticalsection.h"

#include <cstdio>

PersistenceRecordStore* PersistenceRecordStore::s_instance = nullptr;

struct PersistenceRecordStore::Impl {
    mutable Kestle::CriticalSection lock;
    SmallArray<PersistenceRecord*> records;
};

namespace {

struct StoreLock {
    explicit StoreLock(Kestle::CriticalSection& lock) : m_lock(lock) { m_lock.Enter(); }
    ~StoreLock() { m_lock.Leave(); }
    Kestle::CriticalSection& m_lock;
};

} // namespace

PersistenceRecordStore* PersistenceRecordStore::Create() {
    if (!s_instance)
        s_instance = new PersistenceRecordStore();
    return s_instance;
}

void PersistenceRecordStore::Destroy() {
    delete s_instance;
    s_instance = nullptr;
}

PersistenceRecordStore::PersistenceRecordStore() : m_impl(new Impl()) {}

PersistenceRecordStore::~PersistenceRecordStore() {
    for (PersistenceRecord* record : m_impl->records)
        delete record;
    delete m_impl;
}

PersistenceRecord* PersistenceRecordStore::Acquire(ManagedObject* owner, const PropertyAccessor& value,
                                                   PropertyTypeInfo type, int32_t index, uint8_t weak,
                                                   uint8_t lastNode, const void* property) {
    StoreLock hold(m_impl->lock);
    for (PersistenceRecord* record : m_impl->records) {
        if (record->owner.GetRaw() == owner && record->property == property && record->index == index &&
            record->HasValue()) {
            AddHandle(record, weak);
            return record;
        }
    }
    if (m_impl->records.GetSize() >= kMaxRecords) {
        std::fprintf(stderr, "persistence records: all %u records in use\n", kMaxRecords);
        return nullptr;
    }
    auto* record = new PersistenceRecord();
    if (owner)
        record->owner = Handle(owner);
    record->value = value;
    record->type = type;
    record->index = index;
    record->lastNode = lastNode;
    record->property = property;
    const uint32_t before = m_impl->records.GetSize();
    if (m_impl->records.PushBack(record) == before) {
        delete record;
        return nullptr;
    }
    AddHandle(record, weak);
    return record;
}

void PersistenceRecordStore::AddHandle(PersistenceRecord* record, uint8_t weak) {
    StoreLock hold(m_impl->lock);
    ++record->handleCount;
    if (!weak)
        ++record->strongCount;
}

void PersistenceRecordStore::ReleaseHandle(PersistenceRecord* record, uint8_t weak) {
    StoreLock hold(m_impl->lock);
    if (record->handleCount > 0)
        --record->handleCount;
    if (!weak && record->strongCount > 0)
        --record->strongCount;
    if (record->handleCount == 0 && !record->hasStoredValue)
        Retire(record);
}

void PersistenceRecordStore::Retire(PersistenceRecord* record) {
    m_impl->records.RemoveValue(record);
    delete record;
}

void PersistenceRecordStore::Store(PersistenceRecord* record, const Handle& value) {
    StoreLock hold(m_impl->lock);
    record->storedValue = value;
    record->hasStoredValue = true;
}

uint32_t PersistenceRecordStore::GetStrongCount(const PersistenceRecord* record) const {
    StoreLock hold(m_impl->lock);
    return record->strongCount;
}

bool PersistenceRecordStore::HasValue(const PersistenceRecord* record) const {
    StoreLock hold(m_impl->lock);
    return record->HasValue();
}

uint32_t PersistenceRecordStore::GetRecordCount() const {
    StoreLock hold(m_impl->lock);
    return m_impl->records.GetSize();
}

void PersistenceRecordStore::ClearStoredValues() {
    StoreLock hold(m_impl->lock);
    for (uint32_t i = m_impl->records.GetSize(); i-- > 0;) {
        PersistenceRecord* record = m_impl->records[i];
        record->storedValue.Release();
        record->hasStoredValue = false;
        if (record->handleCount == 0) {
            m_impl->records.RemoveAt(i);
            delete record;
        }
    }
}

PersistenceHandle::PersistenceHandle(const PersistenceHandle& other) : m_record(other.m_record), m_weak(other.m_weak) {
    if (m_record)
        PersistenceRecordStore::Get()->AddHandle(m_record, m_weak);
}

PersistenceHandle& PersistenceHandle::operator=(const PersistenceHandle& other) {
    if (this == &other)
        return *this;
    if (other.m_record)
        PersistenceRecordStore::Get()->AddHandle(other.m_record, other.m_weak);
    Release();
    m_record = other.m_record;
    m_weak = other.m_weak;
    return *this;
}

bool PersistenceHandle::Acquire(ManagedObject* owner, const PropertyAccessor& value, PropertyTypeInfo type,
                                int32_t index, uint8_t weak, uint8_t lastNode, const void* property) {
    Release();
    PersistenceRecordStore* store = PersistenceRecordStore::Get();
    if (!store)
        return false;
    m_record = store->Acquire(owner, value, type, index, weak, lastNode, property);
    m_weak = m_record ? weak : 0;
    return m_record != nullptr;
}

void PersistenceHandle::Release() {
    if (!m_record)
        return;
    PersistenceRecord* record = m_record;
    m_record = nullptr;
    PersistenceRecordStore::Get()->ReleaseHandle(record, m_weak);
    m_weak = 0;
}

bool PersistenceHandle::IsValid() const { return m_record && PersistenceRecordStore::Get()->HasValue(m_record); }

uint32_t PersistenceHandle::GetStrongCount() const {
    return m_record ? PersistenceRecordStore::Get()->GetStrongCount(m_record) : 0;
}

void PersistenceHandle::StoreValue(const Handle& value) {
    if (m_record)
        PersistenceRecordStore::Get()->Store(m_record, value);
}
