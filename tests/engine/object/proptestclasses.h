#pragma once
// Reflected classes for the property and fast-load tests, registered on top of
// the object-model test tree.

#include "engine/fastload/binarystream.h"
#include "engine/object/dynamicpropertiesset.h"
#include "engine/object/handle.h"
#include "engine/object/managedobject.h"
#include "kestle/containers/lstring.h"

#include <atomic>
#include <cstdint>

// An object with one 4-byte member read by its binary loader.
class Leaf : public ManagedObject {
    KV_REFLECTED_CLASS(Leaf)
public:
    static std::atomic<int32_t> s_live;
    Leaf() { s_live.fetch_add(1); }
    Leaf(const Leaf& other) : ManagedObject(other), value(other.value) { s_live.fetch_add(1); }
    ~Leaf() override { s_live.fetch_sub(1); }
    void LoadBinary(BinaryReadStream* stream) override { stream->ReadValue(value); }
    Object* Clone(Object* destination) const override;
    int32_t value = 0;
};

// A data class (class flag 1): pointers to it use the reference encoding.
class DataLeaf : public Leaf {
    KV_REFLECTED_CLASS(DataLeaf)
};

// An object whose body holds one member of each fast-load kind and a dynamic
// property set; its loader reads them in declaration order.
class Holder : public ManagedObject {
    KV_REFLECTED_CLASS(Holder)
public:
    static std::atomic<int32_t> s_live;
    Holder();
    ~Holder() override;
    void LoadBinary(BinaryReadStream* stream) override;

    int32_t count = 0;
    ManagedObject* pointer = nullptr;
    Reference reference;
    Handle handle;
    LString text;
    DynamicPropertiesSet properties;
};

void StartPropertyTestModel();
void StopPropertyTestModel();
