#pragma once
// The static description of one reflected class. Descriptors live in static
// storage for the life of the program; the class registry completes the base
// link, the tree interval, the class index and the version table when it
// registers and validates them.

#include "engine/object/propertydescriptor.h"
#include "engine/object/propertytype.h"

#include <cstdint>

class BinaryReadStream;
class Object;
class ObjectSerializer;

struct EnumValue {
    const char* name;
    int32_t value;
    uint32_t nameID;
};

struct EnumDescriptor {
    const EnumValue* values;
    uint32_t valueCount;
    uint32_t enumID;
    // "Class::Enum"
    const char* fullName;
};

struct PropertyGroup {
    const char* name;
    uint32_t parentID;  // 0: top level
    uint32_t groupID;
};

struct FunctionParameter {
    ClassID classID;
    uint32_t typeWord;
};

struct FunctionDescription {
    uintptr_t first;
    const FunctionParameter* parameters;
    uint32_t parameterCount;
    uintptr_t extra[2];
};

struct VersionEntry {
    ClassID classID;
    uint32_t version;
};

class ClassDescriptor {
public:
    // Class flags.
    static constexpr uint32_t kDataObject = 0x1;
    static constexpr uint32_t kDynamicProperties = 0x2;
    static constexpr uint32_t kAbstract = 0x4;
    static constexpr uint32_t kNoIdentity = 0x8;
    static constexpr uint32_t kNotificationEvent = 0x10;
    static constexpr uint32_t kInitialiseHook = 0x20;
    static constexpr uint32_t kFlag40 = 0x40;
    static constexpr uint32_t kStopDataObject = 0x100;
    static constexpr uint32_t kMetadata = 0x200;
    static constexpr uint32_t kPartialSerialization = 0x400;
    static constexpr uint32_t kFlag800 = 0x800;
    static constexpr uint32_t kToolClass = 0x1000;
    static constexpr uint32_t kGraphicData = 0x2000;
    static constexpr uint32_t kFlag4000 = 0x4000;
    static constexpr uint32_t kPathNoInstance = 0x8000;
    static constexpr uint32_t kFlag10000 = 0x10000;
    static constexpr uint32_t kFlag20000 = 0x20000;
    static constexpr uint32_t kFlag40000000 = 0x40000000;
    // Passed from a base to every derived class when the base is resolved (0x1
    // and 0x2 have their own rules).
    static constexpr uint32_t kInheritedFlags =
        kFlag40000000 | kFlag800 | kGraphicData | kPathNoInstance | kFlag10000 | kFlag40 | kFlag20000;

    // Base class ids with a meaning of their own.
    static constexpr ClassID kNoBaseRoot = 0;  // only Object
    static constexpr ClassID kValueClass = 1;  // no base: a value class
    static constexpr ClassID kObjectID = 2;    // Object's own id
    static constexpr int16_t kUnnumbered = 0x7FFF;

    // Alignment word: bits 0-6 the alignment, bit 7 "no detach before destroy".
    static constexpr uint32_t kAlignmentMask = 0x7F;
    static constexpr uint32_t kNoDetachBeforeDestroy = 0x80;

    using CreateFunction = Object* (*)(ObjectID id, void* memory);
    using SerializeFunction = void (*)(void* object, ObjectSerializer* serializer);
    using CloneFunction = void* (*)(const void* source, void* destination);
    using LoadBinaryFunction = void (*)(void* object, BinaryReadStream* stream);
    using InitialiseFunction = void (*)(void* object, uint32_t phase, void* context);
    using DestructFunction = void (*)(void* object);
    using DetachFunction = void (*)(void* object);

    PropertyDescriptor* properties;
    uint32_t propertyCount;
    const EnumDescriptor* enums;
    uint32_t enumCount;
    const FunctionDescription* functions;
    uint32_t functionCount;
    const PropertyGroup* groups;
    uint32_t groupCount;
    const char* name;
    ClassID baseClassID;
    ClassID classID;
    uint32_t objectSize;
    uint32_t classFlags;
    uint32_t dynamicPropertiesOffset;
    int32_t memberGapTotal;
    PropertyDescriptor* flaggedProperty;
    ClassDescriptor* baseDescriptor;
    uint32_t classVersion;
    VersionEntry* versionTable;
    uint32_t versionCount;
    uint32_t classIndex;
    int16_t treeEntry;
    int16_t treeExit;
    CreateFunction create;
    SerializeFunction serialize;
    CloneFunction clone;
    void* reserved;
    LoadBinaryFunction loadBinary;
    uint32_t alignment;
    InitialiseFunction initialise;
    DestructFunction destruct;
    DetachFunction detach;

    bool HasFlag(uint32_t flag) const { return (classFlags & flag) != 0; }
    bool IsValueClass() const { return baseClassID == kValueClass; }
    uint32_t GetAlignment() const { return alignment & kAlignmentMask; }
    uint16_t GetVersion() const { return uint16_t(classVersion & 0xFFFF); }
    // Constant-time kind test over the nested-interval numbering.
    bool IsKindOf(const ClassDescriptor* base) const {
        return base->treeEntry <= treeEntry && treeExit <= base->treeExit;
    }
    // Version of the given class in this class's table; 0 when not listed.
    uint32_t FindVersion(ClassID id) const;

    // Bytes between consecutive reflected members summed over the class and its
    // bases; computed on first request and cached.
    int32_t GetMemberGapTotal();

    struct InlinedMatch {
        const PropertyDescriptor* inner;
        const PropertyDescriptor* outer;
    };
    // Finds a property of an inlined member's class; false when none matches.
    bool FindInlinedProperty(uint32_t propertyID, InlinedMatch* match) const;
    // The class's own member with that id, or null (bases not searched).
    const PropertyDescriptor* FindOwnProperty(uint32_t propertyID) const;

    // Searches the class, then each base in turn: a member declared again in a
    // derived class hides the base's. Defined with the property lookups.
    static const PropertyDescriptor* FindProperty(const ClassDescriptor* descriptor, uint32_t propertyID);
    // The object's own property list (class flag 2) answers first.
    static const PropertyDescriptor* FindPropertyForObject(const ClassDescriptor* descriptor, uint32_t propertyID,
                                                           const void* object);
    static const PropertyDescriptor* FindPropertyAtAddress(const ClassDescriptor* descriptor, const void* object,
                                                           const void* member);
    // The first member (most derived class first) whose location carries the offset.
    static const PropertyDescriptor* FindPropertyAtOffset(const ClassDescriptor* descriptor, uint32_t offset);
};
