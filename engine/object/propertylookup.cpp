#include "engine/object/classdescriptor.h"
#include "engine/object/dynamicpropertiesset.h"

#include <cstring>

const PropertyDescriptor* ClassDescriptor::FindProperty(const ClassDescriptor* descriptor, uint32_t propertyID) {
    for (const ClassDescriptor* d = descriptor; d; d = d->baseDescriptor)
        for (uint32_t i = 0; i < d->propertyCount; ++i)
            if (d->properties[i].propertyID == propertyID)
                return &d->properties[i];
    return nullptr;
}

const PropertyDescriptor* ClassDescriptor::FindPropertyForObject(const ClassDescriptor* descriptor,
                                                                 uint32_t propertyID, const void* object) {
    if (descriptor && object && descriptor->HasFlag(kDynamicProperties)) {
        // The object's list reference is the first word of its property set.
        const PropertyList* list = nullptr;
        std::memcpy(&list, static_cast<const char*>(object) + descriptor->dynamicPropertiesOffset, sizeof(list));
        if (list)
            if (const PropertyDescriptor* found = list->FindByID(propertyID))
                return found;
    }
    return FindProperty(descriptor, propertyID);
}

const PropertyDescriptor* ClassDescriptor::FindPropertyAtAddress(const ClassDescriptor* descriptor,
                                                                 const void* object, const void* member) {
    const uintptr_t offset = uintptr_t(member) - uintptr_t(object);
    return FindPropertyAtOffset(descriptor, uint32_t(offset));
}

const PropertyDescriptor* ClassDescriptor::FindPropertyAtOffset(const ClassDescriptor* descriptor, uint32_t offset) {
    for (const ClassDescriptor* d = descriptor; d; d = d->baseDescriptor)
        for (uint32_t i = 0; i < d->propertyCount; ++i)
            if ((d->properties[i].location >> PropertyDescriptor::kLocOffsetShift) == offset)
                return &d->properties[i];
    return nullptr;
}
