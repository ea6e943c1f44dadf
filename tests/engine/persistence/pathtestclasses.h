#pragma once
// Reflected classes for the property path tests: a root with plain, pointer,
// array and reference members, leaves with conditions to test, and a read-only
// (graphic data) leaf.

#include "engine/object/handle.h"
#include "engine/object/managedobject.h"
#include "kestle/containers/smallarray.h"

#include <cstdint>

class PathLeaf : public ManagedObject {
    KV_REFLECTED_CLASS(PathLeaf)
public:
    Object* Clone(Object* destination) const override;
    int32_t value = 0;
    uint32_t mask = 0;
    uint64_t wide = 0;
    int32_t numbers[3] = {};
};

// Graphic data: values inside it are read-only for path resolution.
class ReadOnlyLeaf : public PathLeaf {
    KV_REFLECTED_CLASS(ReadOnlyLeaf)
public:
    Object* Clone(Object* destination) const override;
};

class PathRoot : public ManagedObject {
    KV_REFLECTED_CLASS(PathRoot)
public:
    ~PathRoot() override;
    int32_t plain = 0;
    PathLeaf* pointer = nullptr;
    PathLeaf* items[5] = {};
    SmallArray<int32_t> list;
    Reference shared;
    Reference sharedList[2];
    PathLeaf* empty = nullptr;
};

// Property ids of the members (CRC-32 of their names).
namespace PathIds {
uint32_t Get(const char* name);
}

void RegisterPathTestClasses();
