#pragma once
// A compact name for one property of one identified object, as recorded in a
// property change stream. Kind 1: an Object-derived object and a property id;
// kind 2: a value-class object, its class id and a property id; kind 3: an
// object, its class id and a path of property ids through embedded objects.
//
// The stored object id is never overwritten: the identity pass resolves ids into
// a side table that the apply pass reads (an address does not fit the 32-bit
// field).

#include "engine/object/propertytype.h"
#include "kestle/containers/smallarray.h"

#include <cstdint>

class MemoryStream;
class PropertyDescriptor;
class SerializerBackend;

// Bits 0-1 the kind, bits 2-6 the property's location type code, bit 7 zero.
struct PackedInfo {
    static constexpr uint8_t kNoProperty = 31;
    uint8_t bits = 0;

    static PackedInfo Make(uint32_t kind, uint32_t typeCode) {
        return PackedInfo{uint8_t((kind & 3) | ((typeCode & 0x1F) << 2))};
    }
    uint32_t GetKind() const { return bits & 3; }
    uint32_t GetTypeCode() const { return (bits >> 2) & 0x1F; }
};

class PackedPropertyRef {
public:
    static constexpr uint32_t kMaxPathDepth = 64;

    struct Resolution {
        void* object = nullptr;
        const PropertyDescriptor* property = nullptr;
    };

    explicit PackedPropertyRef(uint32_t kind) : m_kind(kind) {}
    virtual ~PackedPropertyRef() = default;
    PackedPropertyRef(const PackedPropertyRef&) = delete;
    PackedPropertyRef& operator=(const PackedPropertyRef&) = delete;

    // Null for a kind other than 1-3.
    static PackedPropertyRef* Create(uint32_t kind);

    // Named elements through a tagged back-end, either direction; false when
    // the back-end failed or a path length is out of range.
    virtual bool Exchange(SerializerBackend* backend);
    // The same fields without names, from a stream placed after the kind byte;
    // false on a short stream or a path length out of range.
    virtual bool ReadBinary(MemoryStream* stream);
    // The object (resolved separately) and the property this reference names.
    virtual bool Resolve(void* object, Resolution* out) const = 0;

    uint32_t GetKind() const { return m_kind; }
    PackedInfo info;
    ObjectID objectID = 0;
    ClassID classID = 0;
    uint32_t propertyID = 0;
    SmallArray<uint32_t> path;

protected:
    uint32_t m_kind;
};

class PackedPropertyRefObject : public PackedPropertyRef {
public:
    PackedPropertyRefObject() : PackedPropertyRef(1) {}
    bool Resolve(void* object, Resolution* out) const override;
};

class PackedPropertyRefValue : public PackedPropertyRef {
public:
    PackedPropertyRefValue() : PackedPropertyRef(2) {}
    bool Resolve(void* object, Resolution* out) const override;
};

class PackedPropertyRefPath : public PackedPropertyRef {
public:
    PackedPropertyRefPath() : PackedPropertyRef(3) {}
    bool Resolve(void* object, Resolution* out) const override;
};
