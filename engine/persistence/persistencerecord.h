#pragma once
// Records that hold on to one value inside an object (owner, property, index)
// for the code that resolved a path to it. A record is shared by every handle
// on the same value and counts all handles and the strong ones among them. It
// has a value while its owner lives or while a value was handed to it; it goes
// back to the store when its last handle goes and it holds no value handed to it.

#include "engine/object/handle.h"
#include "engine/object/propertyaccessor.h"
#include "engine/object/propertytypeinfo.h"

#include <cstdint>

class ManagedObject;
class PersistenceRecordStore;

struct PersistenceRecord {
    Handle owner;
    PropertyAccessor value;
    PropertyTypeInfo type{};
    int32_t index = -1;
    // A value handed to the record (a handle), kept until the store is cleared.
    Handle storedValue;
    bool hasStoredValue = false;
    uint8_t lastNode = 0;
    uint32_t handleCount = 0;
    uint32_t strongCount = 0;
    const void* property = nullptr;

    bool HasValue() const { return hasStoredValue || owner.GetRaw() != nullptr; }
};

// A counted reference on a record: the record and a weak byte.
class PersistenceHandle {
public:
    PersistenceHandle() = default;
    PersistenceHandle(const PersistenceHandle& other);
    PersistenceHandle& operator=(const PersistenceHandle& other);
    ~PersistenceHandle() { Release(); }

    // False (handle empty) when the store is not running or is full.
    bool Acquire(ManagedObject* owner, const PropertyAccessor& value, PropertyTypeInfo type, int32_t index,
                 uint8_t weak, uint8_t lastNode, const void* property);
    void Release();
    bool IsValid() const;
    bool operator==(const PersistenceHandle& other) const {
        return m_record == other.m_record && m_weak == other.m_weak;
    }
    uint32_t GetStrongCount() const;
    // The store keeps the value in the record.
    void StoreValue(const Handle& value);
    PersistenceRecord* GetRecord() const { return m_record; }
    uint8_t IsWeak() const { return m_weak; }

private:
    PersistenceRecord* m_record = nullptr;
    uint8_t m_weak = 0;
};

// The records of the persistence manager, guarded by one lock.
class PersistenceRecordStore {
public:
    static constexpr uint32_t kMaxRecords = 4096;

    static PersistenceRecordStore* Get() { return s_instance; }
    static PersistenceRecordStore* Create();
    static void Destroy();

    PersistenceRecord* Acquire(ManagedObject* owner, const PropertyAccessor& value, PropertyTypeInfo type,
                               int32_t index, uint8_t weak, uint8_t lastNode, const void* property);
    void AddHandle(PersistenceRecord* record, uint8_t weak);
    void ReleaseHandle(PersistenceRecord* record, uint8_t weak);
    void Store(PersistenceRecord* record, const Handle& value);
    uint32_t GetStrongCount(const PersistenceRecord* record) const;
    bool HasValue(const PersistenceRecord* record) const;
    uint32_t GetRecordCount() const;
    // Drops the stored values and returns records that no handle holds.
    void ClearStoredValues();

    PersistenceRecordStore();
    ~PersistenceRecordStore();
    PersistenceRecordStore(const PersistenceRecordStore&) = delete;
    PersistenceRecordStore& operator=(const PersistenceRecordStore&) = delete;

private:
    struct Impl;
    void Retire(PersistenceRecord* record);

    static PersistenceRecordStore* s_instance;
    Impl* m_impl;
};
