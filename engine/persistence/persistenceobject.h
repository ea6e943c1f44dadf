#pragma once
// The values imposed on one object by property path, with the prior values they
// replaced. Path i's imposed value is dynamic property i + 1 of Values; its prior
// value, captured on the first application, the same property of the prior set.

#include "engine/object/dynamicpropertiesset.h"
#include "engine/object/handle.h"
#include "engine/object/object.h"
#include "engine/persistence/propertypath.h"
#include "kestle/containers/smallarray.h"

#include <cstdint>

class PersistenceObject : public Object {
    KV_REFLECTED_CLASS_ID(PersistenceObject, 0x563B5CA4u)
public:
    PersistenceObject() = default;
    ~PersistenceObject() override;

    Object* Clone(Object* destination) const override;
    void LoadBinary(BinaryReadStream* stream) override;
    void Detach() override;

    // Appends a path and its imposed value; the index of the path, or -1 when
    // the value could not be stored.
    int32_t AddValue(const PropertyPath& path, PropertyTypeInfo type, const void* value);

    bool CaptureValue(uint32_t i, DynamicPropertiesSet* set);
    bool ApplyValue(uint32_t i, DynamicPropertiesSet* set);
    void Apply();
    void Restore();

    uint32_t GetPathCount() const { return m_paths.GetSize(); }
    bool IsCaptured(uint32_t i) const { return i < m_captured.GetSize() && m_captured[i] != 0; }

    Handle m_object;
    SmallArray<uint8_t> m_captured;
    SmallArray<PropertyPath> m_paths;
    DynamicPropertiesSet m_values;
    DynamicPropertiesSet m_prior;
};
