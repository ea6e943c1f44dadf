#pragma once
// The tagged serializer: writes and reads graphs of reflected objects as a tree
// of named elements through a SerializerBackend, in the back-end's direction.
// A class's Serialize stores itself as the current object, announces itself with
// BeginObject when writing, exchanges each member with the operation of its
// type and closes with EndObject; the same code reads. Bad streams end in a
// failed back-end: operations then exchange zeros and the caller sees Failed().

#include "engine/object/classdescriptor.h"
#include "engine/object/propertydescriptor.h"
#include "kestle/containers/smallarray.h"

#include <cstddef>
#include <cstdint>

struct ArrayRef;
class PropertyArrayAccessor;
namespace Engine {
class LoadBlockAllocator;
}
class DynamicPropertiesSet;
class GenericObject;
class PartialSerializationInfo;
class Handle;
class LString;
class ManagedObject;
class Object;
class Reference;
class SerializerBackend;
class SerializerFilter;
class String;

// What a load hands to the serializer with its stream (load block and the like);
// the serializer only passes it on.
struct LoadInformation {
    void* block = nullptr;
    // The stream's block-allocator description: written when the root's class
    // carries one, filled when a stream announces one.
    PartialSerializationInfo* blockDescription = nullptr;
};

// The per-object state: saved and restored as one unit around nested objects.
struct SerializerObjectState {
    const ClassDescriptor* currentClass = nullptr;
    ClassID currentClassID = 0;
    ObjectID currentObjectID = 0;
    uint32_t ownerValue = 0;
    ObjectID fatherID = 0;
    void* currentObject = nullptr;
    int32_t headerState = 2;
    int32_t version = 16;
    void* pendingDynamicProperties = nullptr;
    const PropertyDescriptor* currentProperty = nullptr;
    void* patchBase = nullptr;
    uint32_t linkContext[2] = {0, 0};
    void* currentDynamicProperty = nullptr;
    Engine::LoadBlockAllocator* loadBlockAllocator = nullptr;
    LoadInformation* loadInformation = nullptr;
    uint32_t reserved = 0;
    uint16_t classVersion = 0;
    uint8_t flags = 0x20;
    uint8_t nestedFlags = 0;
    int32_t lastPointerStatus = 3;
};

class ObjectSerializer {
public:
    static constexpr int32_t kVersion = 16;

    // Flags bits.
    static constexpr uint8_t kInArrayValues = 0x01;
    static constexpr uint8_t kReadingGeneric = 0x02;
    static constexpr uint8_t kCompactArray = 0x04;
    static constexpr uint8_t kPlaceholders = 0x08;
    static constexpr uint8_t kReportChanges = 0x10;
    static constexpr uint8_t kFromLoadBlock = 0x20;
    static constexpr uint8_t kForceNull = 0x80;

    // Header flags of a property.
    static constexpr uint8_t kHeaderFinal = 0x01;
    static constexpr uint8_t kHeaderOwned = 0x02;
    static constexpr uint8_t kHeaderSkipOnRead = 0x04;
    static constexpr uint8_t kHeaderWriter = 0x08;

    // Pointer statuses.
    static constexpr int32_t kPtrInline = 0;
    static constexpr int32_t kPtrDataByID = 1;
    static constexpr int32_t kPtrByID = 2;
    static constexpr int32_t kPtrNull = 3;

    // Object ids in this range are generated at run time and written as 0.
    static constexpr ObjectID kTransientFirst = 0xF0000000u;
    static constexpr ObjectID kTransientLast = 0xF7FFFFFFu;

    explicit ObjectSerializer(SerializerBackend* backend);
    ~ObjectSerializer();
    ObjectSerializer(const ObjectSerializer&) = delete;
    ObjectSerializer& operator=(const ObjectSerializer&) = delete;

    SerializerBackend* GetBackend() const { return m_backend; }
    bool IsReading() const;
    // True once the back-end refused an operation or the stream is malformed.
    bool Failed() const;
    void SetFilter(SerializerFilter* filter);
    SerializerFilter* GetFilter() const { return m_filter; }
    void SetMode(int32_t mode) { m_mode = mode; }
    int32_t GetMode() const { return m_mode; }
    void SetIDMode(int32_t mode) { m_idMode = mode; }
    int32_t GetVersion() const { return m_state.version; }
    const SerializerObjectState& GetState() const { return m_state; }

    // The object whose members are exchanged; every Serialize stores itself first.
    void SetCurrentObject(void* object) { m_state.currentObject = object; }
    void* GetCurrentObject() const { return m_state.currentObject; }
    int32_t GetHeaderState() const { return m_state.headerState; }
    void SetHeaderState(int32_t state) { m_state.headerState = state; }
    ObjectID GetCurrentObjectID() const { return m_state.currentObjectID; }
    void SetCurrentObjectID(ObjectID id) { m_state.currentObjectID = id; }
    ObjectID GetLastObjectID() const { return m_lastObjectID; }

    // Stream header. "HaveBlockAllocator" is written true only when the current
    // object's class carries a block-allocator description and one is given, and
    // the description then follows.
    void BeginStream(LoadInformation* information);
    // The block-allocator description's own exchange (format version 2 written).
    void ExchangeBlockDescription(PartialSerializationInfo* info);
    void EndStream();
    uint32_t AddPrerequisite(ObjectID id);
    uint32_t GetPrerequisiteCount() const { return m_prerequisites.GetSize(); }
    ObjectID GetPrerequisite(uint32_t index) const { return m_prerequisites[index]; }

    void BeginObject(const char* typeName, const char* objectName, ClassID classID, ObjectID objectID,
                     ObjectID fatherID);
    void EndObject();
    void ReadRemainingProperties();

    // Whole objects. SerializeObject restores on every exit the current object,
    // the current-object name and the current root object it changed.
    bool SerializeObject(Object** slot, LoadInformation* information);
    // The name ("Class_0x00001234") and the root of the object being read, for
    // debug output and asserts. Process-wide: loads and saves hold the link
    // queue's lock. Not set in mode 1.
    static const char* GetCurrentObjectName();
    static Object* GetCurrentRootObject();
    bool SerializeObjectAs(Object** slot, ClassDescriptor::SerializeFunction function, ClassID classID,
                           bool create);
    // Reads an object of a class that is not present into a GenericObject that
    // keeps every stored property as a "DeprecatedProperty".
    bool ReadGenericObject(Object** slot, bool readHeader, bool allocate);
    ObjectID PersistentIDOf(const Object* object, bool searchNew) const;
    // Both create inside the load block when one is set, flags bit 5 is set and
    // the last pointer status was inline; else through the object manager. Null
    // for an unknown class or a failed factory.
    Object* CreateObject(ClassID classID, ObjectID objectID);
    Object* CreateObjectOfClass(const ClassDescriptor* descriptor, ObjectID objectID);
    void SetLoadBlockAllocator(Engine::LoadBlockAllocator* allocator) { m_state.loadBlockAllocator = allocator; }
    // Reads the stream header and the first object's ObjectInfo only, leaving
    // the stream after it. With several class versions stored, the one of the
    // object's own class is given (else the last). False on a bad stream.
    bool PeekObjectInfo(ClassID* classID, ObjectID* objectID, ObjectID* fatherID, ::String* name,
                        uint16_t* classVersion, uint8_t* instancingMode);

    // Property framing.
    bool ShouldSerialize(const PropertyDescriptor* descriptor);
    bool BeginProperty(const PropertyDescriptor* descriptor);
    void EndProperty();
    void PropertyHeaderFlags(uint8_t* flags);
    void ExchangeTypeInfo(PropertyTypeInfo* info);

    // One property by type: each frames itself, returns true when exchanged.
    bool BoolProperty(bool* value, const PropertyDescriptor* descriptor);
    bool CharProperty(char* value, const PropertyDescriptor* descriptor);
    bool S8Property(int8_t* value, const PropertyDescriptor* descriptor);
    bool U8Property(uint8_t* value, const PropertyDescriptor* descriptor);
    bool S16Property(int16_t* value, const PropertyDescriptor* descriptor);
    bool U16Property(uint16_t* value, const PropertyDescriptor* descriptor);
    bool S32Property(int32_t* value, const PropertyDescriptor* descriptor);
    bool U32Property(uint32_t* value, const PropertyDescriptor* descriptor);
    bool S64Property(int64_t* value, const PropertyDescriptor* descriptor);
    bool U64Property(uint64_t* value, const PropertyDescriptor* descriptor);
    bool FloatProperty(float* value, const PropertyDescriptor* descriptor);
    bool VectorProperty(void* value, const PropertyDescriptor* descriptor);
    bool StringProperty(::String* value, const PropertyDescriptor* descriptor);
    bool LStringProperty(::LString* value, const PropertyDescriptor* descriptor);
    bool ObjectIDProperty(ObjectID* value, const PropertyDescriptor* descriptor);
    bool HandleProperty(Handle* value, const PropertyDescriptor* descriptor);
    bool ReferenceProperty(Reference* value, const PropertyDescriptor* descriptor);
    bool ObjectPtrProperty(Object** value, const PropertyDescriptor* descriptor);
    bool BaseObjectPtrProperty(Object** value, const PropertyDescriptor* descriptor);
    bool EmbeddedObjectProperty(Object* value, const PropertyDescriptor* descriptor);
    bool EnumProperty(int32_t* value, const PropertyDescriptor* descriptor);
    // A member or array element of a value class (no virtual table): framed as an
    // embedded object, its body exchanged by the class's own serialize function.
    bool EmbeddedValueProperty(void* value, const PropertyDescriptor* descriptor,
                               ClassDescriptor::SerializeFunction serialize);
    // Any member of the current object by its descriptor: the operation of its type.
    bool MemberProperty(void* object, const PropertyDescriptor* descriptor);
    // Dispatches on the (element) type code; the caller opened the node or is in array values.
    bool Property(void* value, const PropertyDescriptor* descriptor, bool isElement);

    // Arrays. BeginArray true: the caller exchanges count elements (reading: after
    // sizing the array to count) and calls EndArray. False: nothing to exchange
    // (not taking part, or a patched array was applied in place).
    bool BeginArray(ArrayRef array, uint32_t* count, const PropertyDescriptor* descriptor);
    void EndArray();
    bool BeginStaticArray(uint32_t* count, const PropertyDescriptor* descriptor);
    void EndStaticArray();
    void ArraySizeAndValues(uint32_t* count);
    bool PlainOldDataBlock(void* data, uint32_t scalarSize, uint32_t components, uint32_t count);
    uint32_t GetLastMemberFather() const { return m_lastMemberFather; }

    // Dynamic properties: handed over before EndObject, exchanged in the
    // object's "Dynamic Properties" node.
    void SetDynamicProperties(DynamicPropertiesSet* set);
    void DynamicProperties(DynamicPropertiesSet* set);

    // Stored properties that do not match the declared one.
    bool ReadStoredProperty(uint32_t storedID, PropertyTypeInfo storedType);
    bool SkipStoredProperty(PropertyTypeInfo storedType);
    static bool AreTypesIdentical(PropertyTypeInfo stored, PropertyTypeInfo declared);
    // A stored value of this type can be converted into the declared member.
    static bool AreTypesConvertible(PropertyTypeInfo stored, PropertyTypeInfo declared);
    // A stored object pointer kind (also as element type) takes over the declared
    // one: ObjectPtr and BaseObjectPtr hold the same thing.
    static PropertyTypeInfo AdaptTypeInfo(PropertyTypeInfo stored, ClassID declaredClassID, uint32_t declaredTypeWord);

private:
    struct HeaderValues {
        ClassID classID = 0;
        ObjectID objectID = 0;
        ObjectID fatherID = 0;
        uint8_t instancingMode = 0;
        char* objectName = nullptr;
        // Writing: the class's own list, borrowed. Reading: readVersions.
        const VersionEntry* versions = nullptr;
        uint32_t versionCount = 0;
        SmallArray<VersionEntry> readVersions;
        ~HeaderValues();
    };

    void ObjectHeader(const char* typeName, HeaderValues* header);
    GenericObject* CurrentGeneric() const;
    // A handle's or reference's id: the held object's class first in mode 1, then "Value".
    void ExchangeHeldID(const ManagedObject* held, ObjectID* id, const PropertyDescriptor* descriptor);
    // A read id (fixed up) becomes what the handle or reference holds; the id it now names.
    template <typename Holder>
    ObjectID RebindHolder(Holder* value, ObjectID id);
    bool CreatesInLoadBlock() const;
    bool ExchangeWholeObject(Object** slot, LoadInformation* information);
    // Reads a stored value of another type and converts it into the member (a
    // bit-field or a member without storage through a temporary); false, with
    // nothing read, when the pair does not convert.
    bool ConvertIntoMember(const PropertyDescriptor* declared, PropertyTypeInfo storedType);
    // A stored array: read into a temporary of its own element type, then as
    // many elements converted as the member can hold.
    bool ConvertArrayIntoMember(const PropertyDescriptor* declared, PropertyTypeInfo storedType);
    // One built value of the stored type at source (which pending links of the
    // read may still target) converted into the built value at destination.
    bool ConvertStoredValue(PropertyTypeInfo stored, void* source, PropertyTypeInfo declared, void* destination,
                            const PropertyDescriptor* descriptor, const uint32_t start[2]);
    // The link still waiting on the temporary value moves to the member with the
    // member's link kind; storedID is what a stored handle or reference named.
    void RelinkConvertedValue(void* value, void* member, ObjectID storedID, PropertyTypeInfo declared,
                              const PropertyDescriptor* descriptor, const uint32_t start[2]);
    // Links queued since start whose target lies in [begin, begin + bytes) lose
    // their target: the temporary holding them is about to go.
    static void DetachPendingLinks(const void* begin, size_t bytes, const uint32_t start[2]);
    // Links queued since start whose target lay in [from, from + bytes) follow
    // the bytes to to: a dynamic property block moved as the set grew.
    static void MovePendingLinks(const void* from, size_t bytes, const void* to, const uint32_t start[2]);
    // Bit-field members and members without storage: exchanged through a temporary.
    static bool UsesTemporary(const PropertyDescriptor* descriptor);
    static PropertyTypeInfo PlainTypeInfo(const PropertyDescriptor* descriptor);
    bool TemporaryMember(void* object, const PropertyDescriptor* descriptor);
    // Writes the low bytes of value into the member's packed word at its bit index and width.
    static void StoreBitField(const PropertyDescriptor* descriptor, const void* value, void* object);
    // A member without storage takes the value through its setter; others need nothing.
    static void SetThroughAccessor(const PropertyDescriptor* descriptor, const void* value, void* object);
    bool ArrayMember(void* address, const PropertyDescriptor* descriptor);
    // A dynamic array whose elements are objects stored inline.
    static bool HoldsInlineObjects(PropertyTypeInfo type);
    // Any array whose elements are objects, inline or by pointer: such an array
    // is read as GenericObject placeholders where no class can take its elements.
    static bool HoldsObjectElements(PropertyTypeInfo type);
    // A stored static array kept by a generic object: read into the dynamic array
    // at address, which the descriptor describes.
    bool StaticArrayIntoGeneric(void* address, const PropertyDescriptor* descriptor, uint32_t storedCount);
    // A pointer, reference or handle (element or value) held by a placeholder:
    // an object stored inline is read into it, a link by id leaves its id and
    // status there and queues nothing.
    bool PlaceholderLink(GenericObject* placeholder, const PropertyDescriptor* descriptor, uint32_t type);
    // Status of a BaseObjectPtr value (its byte carries no element name).
    int32_t BasePointerStatus(const Object* target, bool owned);
    static bool SkippedInMode3(const PropertyArrayAccessor& accessor, const PropertyDescriptor* descriptor,
                               uint32_t index);
    // Reading with a load block: plain elements get storage from the block that
    // the array does not own. Falls back to the heap when the block has no room.
    void TakeLoadBlockStorage(PropertyArrayAccessor& accessor, ArrayRef array, uint32_t count,
                              const PropertyDescriptor* descriptor);
    bool StaticArrayMember(void* address, const PropertyDescriptor* descriptor);
    // Reads one stored element into a temporary of the element type and drops it.
    void DropElement(const PropertyDescriptor* descriptor);
    bool KeepAsDeprecated(uint32_t storedID, PropertyTypeInfo storedType);
    // The stored property read against the declared one found (or none) in the
    // current object and class.
    bool ReadFoundProperty(const PropertyDescriptor* found, uint32_t storedID, PropertyTypeInfo storedType);
    // The object an inlined member (flag 0x40) holds inside object: an embedded
    // object, or the object a set pointer names when it is of the member's class.
    // Null for arrays and members without storage. The object's class goes to memberClass.
    static void* InlinedMemberObject(const PropertyDescriptor* outer, void* object,
                                     const ClassDescriptor** memberClass);
    void ValueElement(uint32_t type, void* value);
    template <typename T>
    bool Scalar(uint32_t type, T* value, const PropertyDescriptor* descriptor);
    int32_t PointerStatus(const Object* target, const ClassDescriptor* targetClass, const PropertyDescriptor* descriptor);
    bool InlineObject(Object** slot, const PropertyDescriptor* descriptor, bool asDeclared);
    static bool IsTransient(ObjectID id) { return id >= kTransientFirst && id <= kTransientLast; }
    ObjectID ReadIDFixup(ObjectID id) const { return (m_state.version < 2 && id == 0xFFFFFFFFu) ? 0 : id; }
    void QueueLink(int32_t kind, ObjectID id, void* target, const PropertyDescriptor* descriptor, ClassID expected,
                   bool pointer);

    ObjectID m_lastObjectID = 0;
    SerializerBackend* m_backend;
    SerializerObjectState m_state;
    SerializerFilter* m_filter = nullptr;
    int32_t m_mode = 0;
    int32_t m_prerequisiteMark = -1;
    SmallArray<ObjectID> m_prerequisites;
    uint32_t m_lastMemberFather = 0;
    uint8_t m_embedObjects = 1;
    uint8_t m_shouldSerializeResult = 0;
    uint8_t m_arrayGate = 0;
    uint8_t m_dumpFlag = 0;
    int32_t m_idMode = 0;
    bool m_streamRefused = false;
    // What the pointer reads of one dynamic property did: objects this read
    // created (inline), and objects it named that exist apart from it (found
    // inline or linked by id). Each inline read counts its own object only.
    uint32_t m_objectsCreated = 0;
    uint32_t m_objectsNamed = 0;
    // The object the last whole-object read created, set when that read ends.
    const Object* m_lastCreated = nullptr;
};
