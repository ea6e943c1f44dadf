#pragma once
// The binary fast-load readers of members that are or refer to objects. Each
// such member starts with a one-byte tag that says whether the object follows
// inline, is named by id, or is absent. Content files are outside input: an
// unknown tag, an unregistered class, a refused dynamic property or a count
// beyond the bytes left marks the stream failed and the reader stops, leaving
// the member as it was. Every reader returns false once the stream has failed,
// and the load is then abandoned.

#include "engine/archive/dataloader.h"
#include "engine/object/propertytypeinfo.h"
#include "kestle/containers/smallarray.h"
#include "kestle/file/binaryreadstream.h"

#include <cstdint>

class ClassDescriptor;
class DynamicPropertiesSet;
class Handle;
struct HandleContainer;
class PropertyDescriptor;
class LString;
class ManagedObject;
class Object;
class Reference;

namespace Engine {
class LoadBlockAllocator;
}

// Asked whether an external object may be referred to.
class ExternalResolver {
public:
    virtual ~ExternalResolver() = default;
    virtual bool Accepts(ObjectID id) = 0;
};

class BinaryStream : public BinaryReadStream {
public:
    // A class's static body loader: reads the class's members (bases first).
    using BodyLoader = void (*)(void* object, BinaryStream* stream);

    // Tags of pointer and reference members.
    static constexpr uint8_t kTagInline = 0;
    static constexpr uint8_t kTagExternal = 1;
    static constexpr uint8_t kTagByID = 2;
    static constexpr uint8_t kTagNull = 3;
    static constexpr uint8_t kTagInlineAlt = 4;
    static constexpr uint8_t kTagLoadedID = 5;
    // Property flags that keep a member's object out of the load block.
    static constexpr uint32_t kNotFromBlockMask = 0x30000;

    BinaryStream() = default;
    ~BinaryStream() { EndLoad(); }
    BinaryStream(const BinaryStream&) = delete;
    BinaryStream& operator=(const BinaryStream&) = delete;

    // An object read inline into a pointer value that does not own it (a dynamic
    // property without the owned flag) has no owner but the load until the load
    // ends. Ending a load that failed ends each such object that is still alive
    // and that no binding holds (a Reference's last binding ends the others); a
    // load that succeeded leaves them as the format placed them. The destructor
    // ends the load; calling it again does nothing.
    void EndLoad();

    void SetLoaderContext(DataLoader::Context* context);
    DataLoader::Context* GetLoaderContext() const { return m_loader; }
    void SetExternalResolver(ExternalResolver* resolver) { m_resolver = resolver; }
    void SetLoadBlock(Engine::LoadBlockAllocator* allocator) { m_loadBlock = allocator; }
    Engine::LoadBlockAllocator* GetLoadBlock() const { return m_loadBlock; }

    // Flag, id, class id, body.
    bool ReadEmbeddedObject(ManagedObject** slot, uint32_t propertyFlags = 0);
    bool ReadObjectPtr(ManagedObject** slot, uint32_t propertyFlags = 0);
    bool ReadOwnedObjectPtr(BodyLoader loader, ManagedObject** slot, uint32_t propertyFlags = 0);
    // With the owned flag (0x200) in the property flags the slot owns what it
    // holds: it takes only an object read inline into it, and a link by id to an
    // object that another slot owns is refused.
    // The tag read, or -1 when the stream failed.
    int32_t ReadReference(ManagedObject** slot, uint32_t propertyFlags = 0);
    bool ReadHandleWithObject(ClassID valueClassID, Reference* member, uint32_t propertyFlags = 0);
    bool ReadHandle(Handle* member);
    bool ReadTypedObject(BodyLoader loader, void* object, uint32_t propertyFlags = 0);
    // An embedded Object member of the value class.
    bool ReadObjectMember(const ClassDescriptor* valueClass, Object* object, uint32_t propertyFlags = 0);
    bool ReadLString(LString* member);
    bool ReadTypedValue(PropertyTypeInfo info, void* address, uint32_t propertyFlags = 0);
    bool ReadDynamicProperties(DynamicPropertiesSet* set);

    // An object the member owns: a pointer record whose object must follow inline
    // (tag 0) and be of the base class or one derived from it, or be absent (tag
    // 3). A record by id would make two owners of one object: refused, as is any
    // other tag. The slot holds the new object as soon as it exists, so the owner
    // ends it even when its body then fails.
    bool ReadOwnedObject(const ClassDescriptor* base, ManagedObject** slot, uint32_t propertyFlags = 0);

    // An embedded managed object: flag byte, id, body. With the flag set and an id
    // the object is registered and bound under it; without the flag a non-zero id
    // enters the loaded-object map.
    bool ReadObjectAndRegister(ManagedObject* object, uint32_t propertyFlags = 0);

    // The same readers under the names other code uses.
    bool ReadObject(BodyLoader loader, void* object, uint32_t propertyFlags = 0) {
        return ReadTypedObject(loader, object, propertyFlags);
    }
    // The twin for an embedded object with a virtual table: the same record, its
    // body read by the object's own loader.
    bool ReadObject(Object* object, uint32_t propertyFlags = 0);
    bool ReadObjectHandle(ClassID valueClassID, Reference* member, uint32_t propertyFlags = 0) {
        return ReadHandleWithObject(valueClassID, member, propertyFlags);
    }

    // Runs the class's body loader: its static loader when it has one, else the
    // object's own LoadBinary. An object whose body is already being read, or a
    // nesting deeper than kMaxNesting, is corrupt data and fails the stream.
    bool LoadBody(const ClassDescriptor* descriptor, void* object);
    // Objects read inline inside objects; real content stays far below this.
    static constexpr uint32_t kMaxNesting = 128;

private:
    // Creates by class under the block-allocator rule; null marks the stream failed.
    // An object created for a pointer value that does not own it is held for the load.
    ManagedObject* CreateObject(ClassID classID, ObjectID id, uint32_t propertyFlags);
    // Keeps a reference on the object's container so that the end of the load
    // sees whether it still lives; false when memory ran out.
    bool HoldForLoad(ManagedObject* object);
    // After a dynamic value was read: the objects this read made for it, which
    // nothing else owns, become the set's (owned flag on the property). A value
    // that mixes such objects with objects named by id fails the stream.
    bool GiveMadeObjectsToSet(DynamicPropertiesSet* set, const PropertyDescriptor* descriptor, void* value,
                              uint32_t mark);
    // The nesting at which a pointer value that does not own its object is read.
    static constexpr uint32_t kNoHold = ~0u;
    class HoldScope;
    bool Fail() {
        MarkFailed();
        return false;
    }
    bool EnterLoaded(ObjectID id, void* object);
    // True while the object's body is being read by this stream.
    bool IsUnderLoad(const void* object) const;
    // Null into the slot; a slot that owns its object (owned flag) ends it. False
    // (the stream failed) when that object's body is being read.
    bool ClearSlot(ManagedObject** slot, uint32_t propertyFlags);
    // True when the id names an object whose body this stream is reading.
    bool NamesObjectUnderLoad(ObjectID id) const;
    // Marks the object as under load for the length of its body; false (and the
    // stream failed) when it already is, or the nesting is too deep.
    bool EnterBody(const void* object);
    void LeaveBody();
    bool RunLoader(BodyLoader loader, void* object);

    ExternalResolver* m_resolver = nullptr;
    DataLoader::Context* m_loader = nullptr;
    Engine::LoadBlockAllocator* m_loadBlock = nullptr;
    // The objects whose bodies are being read, outermost first.
    const void* m_underLoad[kMaxNesting] = {};
    uint32_t m_nesting = 0;
    uint32_t m_holdNesting = kNoHold;
    SmallArray<HandleContainer*> m_heldByLoad;
};
