#pragma once
// Root of every reflected class with a virtual table. Every reflected class
// repeats the head: its own descriptor and id queries, and Serialize,
// LoadBinary and Clone that first include those of its base.

#include "engine/object/classdescriptor.h"
#include "engine/object/propertytype.h"
#include "system/math/crc32.h"

#include <cstdint>

class BinaryReadStream;
class ObjectSerializer;

class Object {
public:
    static constexpr ClassID kClassID = ClassDescriptor::kObjectID;
    static ClassDescriptor s_classDescriptor;
    static ClassDescriptor* GetStaticClassDescriptor() { return &s_classDescriptor; }
    static void RegisterClass();

    Object() = default;
    Object(const Object&) = default;
    Object& operator=(const Object&) = default;
    virtual ~Object() = default;
    virtual void Serialize(ObjectSerializer* serializer);
    virtual void LoadBinary(BinaryReadStream* stream);
    // The copy: into the destination when given, else newly allocated. Null here.
    virtual Object* Clone(Object* destination) const;
    virtual ClassDescriptor* GetClassDescriptor() const { return &s_classDescriptor; }
    virtual ClassID GetClassID() const { return kClassID; }
    virtual Object* QueryObject() { return nullptr; }
    virtual void Detach() {}

    // Detaches, destroys and frees to the owning heap, under the handle
    // manager's lock. Null does nothing.
    static void Delete(Object* object);
    // The member-copy step of the root class: nothing to copy.
    static void CopyMembers() {}

    bool IsKindOf(const ClassDescriptor* descriptor) const {
        return GetClassDescriptor()->IsKindOf(descriptor);
    }
    // An unregistered id matches only the object's own class id.
    bool IsKindOfID(ClassID id) const;
};

// The head of a reflected class whose id is the CRC-32 of its name.
#define KV_REFLECTED_CLASS(Class) KV_REFLECTED_CLASS_ID(Class, ::Crc32::HashStringConst(#Class))

// The head of a reflected class with a stated id (stored data finds it by that id).
#define KV_REFLECTED_CLASS_ID(Class, id)                                              \
public:                                                                               \
    static constexpr ClassID kClassID = (id);                                         \
    static ClassDescriptor s_classDescriptor;                                         \
    static ClassDescriptor* GetStaticClassDescriptor() { return &s_classDescriptor; } \
    ClassDescriptor* GetClassDescriptor() const override { return &s_classDescriptor; } \
    ClassID GetClassID() const override { return kClassID; }                          \
    static void RegisterClass();

// The head of a reflected value class (no virtual table, base id 1).
#define KV_VALUE_CLASS(Class)                                                         \
public:                                                                               \
    static constexpr ClassID kClassID = ::Crc32::HashStringConst(#Class);             \
    static ClassDescriptor s_classDescriptor;                                         \
    static ClassDescriptor* GetStaticClassDescriptor() { return &s_classDescriptor; } \
    static void RegisterClass();
