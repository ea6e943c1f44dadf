#pragma once
// Constants and helpers the object serializer's source files share.

#include "engine/object/classdescriptor.h"
#include "engine/object/propertydescriptor.h"
#include "engine/object/propertytypeinfo.h"
#include "engine/object/classmanager.h"
#include "engine/object/managedobject.h"
#include "kestle/memory/profiler.h"
#include "system/math/crc32.h"

#include <cstddef>
#include <cstdint>

namespace ObjectSerializerInternal {


// Stored prerequisite lists longer than this are taken as corrupt.
constexpr uint32_t kMaxPrerequisites = 16383;
// Type word bits that must agree between a stored and a declared property:
// static count, bit-field flag and element type.
constexpr uint32_t kMatchedTypeBits = 0x7FFFu | (1u << 22) | (0x3Fu << 23);
// Type word mask of streams before version 9 (generic flag and bit 31 dropped).
constexpr uint32_t kOldTypeWordMask = 0x7FFF7FFFu;
// Descriptor flag: handle targets of data classes are written too.
constexpr uint32_t kWriteHandleTarget = 0x100000u;

inline uint32_t TypeOf(uint32_t typeWord) { return (typeWord >> PropertyDescriptor::kTypeShift) & 0x3F; }
inline bool IsDynamicArray(uint32_t type) { return type == kTypeBigArray || type == kTypeSmallArray; }
inline bool IsManaged(const Object* object) {
    return object && object->IsKindOf(ManagedObject::GetStaticClassDescriptor());
}

// Name and root of the object being read, for debug output and asserts.
// What the current-object name is made of: it is formatted only when asked for,
// so a load does not pay for a text per object.
struct CurrentObjectName {
    const ClassDescriptor* descriptor = nullptr;
    ClassID classID = 0;
    ObjectID objectID = 0;
    bool set = false;
};
inline CurrentObjectName g_currentObjectName;
inline Object* g_currentRootObject = nullptr;

// A stored object of this class (or a derived one) read over an object of
// another class refills that object instead of replacing it.
constexpr ClassID kRigidBodyComponentID = Crc32::HashStringConst("RigidBodyComponent");

inline bool KeepsObjectOfOtherClass(const ClassDescriptor* stored) {
    const ClassDescriptor* rigidBody = ClassManager::FindClass(kRigidBodyComponentID);
    return stored && rigidBody && stored->IsKindOf(rigidBody);
}

// The two profiling scopes around the read of one object: its kind, then its class.
struct ObjectReadScopes {
    explicit ObjectReadScopes(const ClassDescriptor* d)
        : kind(d && d->HasFlag(ClassDescriptor::kDataObject) ? "::Data" : "Embedded"),
          type(d ? d->name : "UnknownType") {}
    System::Profiler::Scope kind;
    System::Profiler::Scope type;
};

// A value that holds objects by pointer (alone or as elements): what an owning
// property deletes.
inline bool OwnsWhatItRead(PropertyTypeInfo info) {
    if (info.IsGeneric() || info.IsBitField())
        return false;
    const uint32_t code = info.GetEffectiveType();
    return code == kTypeObjectPtr || code == kTypeBaseObjectPtr;
}

inline const PropertyDescriptor* FindDeclared(const ClassDescriptor* d, uint32_t propertyID) {
    for (; d; d = d->baseDescriptor)
        for (uint32_t i = 0; i < d->propertyCount; ++i)
            if (d->properties[i].propertyID == propertyID)
                return &d->properties[i];
    return nullptr;
}


// Largest value a member without its own bytes is exchanged through.
constexpr size_t kTemporaryBytes = 128;


} // namespace ObjectSerializerInternal
