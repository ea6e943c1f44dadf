#pragma once
// Records values of chosen properties of live objects so that they can be put
// back later. Each record is a packed reference in the reference stream and the
// property's value in the value stream; both streams start with a u32 version
// (1). The record count is kept by the holder of the streams.
//
// Restoring is two passes: ResolveReferenceStream finds the stored object ids
// (into a side table, the stored bytes stay as they are), then ReadAndApply
// writes every value whose reference resolves and skips the others by decoding
// their value.

#include "engine/persistence/packedpropertyref.h"
#include "engine/object/propertytype.h"
#include "kestle/containers/smallarray.h"

#include <cstdint>

class MemoryStream;
class PropertyDescriptor;
class SerializerBackend;

class PropertyChangeWriter {
public:
    static constexpr uint32_t kVersion = 1;

    struct StackEntry {
        ObjectID objectID;
        ClassID classID;
        uint32_t propertyID;
    };

    struct Choice {
        uint32_t kind = 0;
        uint32_t typeCode = 0;
        ObjectID objectID = 0;
        ClassID classID = 0;
        uint32_t propertyID = 0;
        uint32_t identified = 0;  // stack index of the identified entry
    };

    PropertyChangeWriter(SerializerBackend* references, SerializerBackend* values, uint32_t recordCount,
                         bool ownsReferences, bool ownsValues);
    virtual ~PropertyChangeWriter();
    PropertyChangeWriter(const PropertyChangeWriter&) = delete;
    PropertyChangeWriter& operator=(const PropertyChangeWriter&) = delete;

    void WriteVersions();
    // The serializer's object header: the object and the property it was reached through (or none).
    void BeginObject(ObjectID id, ClassID classID, const PropertyDescriptor* through);
    void EndObject();
    Choice ChooseReference(const PropertyDescriptor* descriptor) const;
    // One record: kind byte, reference, then the value at the address (of the
    // property's location type). What the per-type writers do for a property of
    // the object on top of the stack.
    bool WriteRecord(const PropertyDescriptor* descriptor, const void* value);
    // The value read from the object (through the accessor when the member has
    // no storage or is a bit-field).
    bool WriteProperty(void* object, const PropertyDescriptor* descriptor);

    // Identity pass over the reference data: false when the version is not 1 or
    // the data is short or malformed (the side table is then empty).
    bool ResolveReferenceStream(MemoryStream* stream, uint32_t recordCount);
    // Apply pass; false when a version is not 1 (nothing applied) or a stream
    // ends early (records before it are applied).
    bool ReadAndApply();

    uint32_t GetRecordCount() const { return m_recordCount; }
    uint32_t GetStackDepth() const { return m_stack.GetSize(); }
    // Object found for record i in the identity pass, or null.
    void* GetResolvedObject(uint32_t i) const { return i < m_resolved.GetSize() ? m_resolved[i] : nullptr; }

    // The value of one location type code in the back-end's encoding: written
    // from or read into value (a native value of that type; a Handle for 18 and
    // 30). Types without a value (19-24, 28, 29, 31) exchange nothing.
    static void ExchangeValue(SerializerBackend* backend, uint32_t typeCode, void* value);
    // Reads and discards one value of the type.
    static void SkipValue(SerializerBackend* backend, uint32_t typeCode);
    static void ReadValue(void* object, const PropertyDescriptor* descriptor, SerializerBackend* backend);

private:
    static void* FindObject(ObjectID id);

    SerializerBackend* m_references;
    SerializerBackend* m_values;
    uint32_t m_recordCount;
    SmallArray<StackEntry> m_stack;
    SmallArray<void*> m_resolved;
    uint8_t m_ownsReferences;
    uint8_t m_ownsValues;
};
