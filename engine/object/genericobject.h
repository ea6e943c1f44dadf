#pragma once
// The stand-in for an object, pointer, handle or reference whose class is not
// present in this program: it keeps the stored class id, ids and values (as
// dynamic properties) so that they survive a load and a save.

#include "engine/object/dynamicpropertiesset.h"
#include "engine/object/managedobject.h"
#include "kestle/containers/smallarray.h"

#include <cstdint>

class GenericObject : public ManagedObject {
    KV_REFLECTED_CLASS(GenericObject)

public:
    enum PropertyType : uint8_t {
        GenericObj = 0,
        GenericPointer = 1,
        GenericReference = 2,
        GenericHandle = 3,
    };
    struct ClassVersion {
        ClassID classID;
        uint16_t version;
    };

    GenericObject();
    GenericObject(const GenericObject& other);
    GenericObject& operator=(const GenericObject& other);
    ~GenericObject() override = default;

    Object* Clone(Object* destination) const override;
    void Detach() override;

    // Replaces the class-version list with a copy of the given pairs.
    bool SetClassVersions(const ClassVersion* list, uint32_t count);
    uint32_t GetPropertiesOffset() const;

    uint32_t ObjectClassID = 0;
    ObjectID ObjectIDValue = 0;
    ObjectID FatherID = 0;
    uint8_t Type : 3 = GenericObj;
    uint8_t PtrStatus : 3 = 0;
    SmallArray<ClassVersion> classVersions;
    DynamicPropertiesSet properties;
};
