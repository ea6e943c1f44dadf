#pragma once
// What the binary read stream needs of the object model's load: the object-id
// table, the global loaded-object map, an object's binary-load operation, the
// post-load initializer tables and the load-block allocator. The object model
// derives from these and gives them their meaning; the stream only calls them.

#include "kestle/containers/smallarray.h"

#include <cstdint>

class BinaryReadStream;

// Bump allocation from a load block, set up over memory the loader provides.
class LoadBlockAllocator {
public:
    virtual ~LoadBlockAllocator() = default;
    virtual bool SetUp(void* memory) = 0;
    // True when the allocator was set up over this memory.
    virtual bool Uses(const void* memory) const = 0;
    // Null when the block is exhausted.
    virtual void* Allocate(uint32_t size, uint32_t alignment) = 0;
};

// A post-load initializer: an object and either a function or an entry record.
// The mode (0-3) is the object model's; the stream registers mode 0.
using InitializerFunction = void (*)(void* object);
struct InitializerEntry {
    void* object;
    uintptr_t target; // the function or the entry record
    uint32_t mode;
};

struct InitializerTable {
    static constexpr uint32_t kSubTables = 16;
    SmallArray<InitializerEntry> subTables[kSubTables];
};

class BinaryLoadContext {
public:
    virtual ~BinaryLoadContext() = default;

    // Enters (id, object) in the load's object-id table.
    virtual bool RegisterObject(uint32_t id, void* object) = 0;
    // Enters (id, object) in the global loaded-object map; allocator is the load
    // allocator (null: the engine default).
    virtual bool EnterLoadedObject(uint32_t id, void* object, LoadBlockAllocator* allocator) = 0;
    // Runs the object's binary-load operation, which reads its body from stream.
    virtual bool LoadObjectBody(void* object, BinaryReadStream& stream) = 0;

    uint32_t firstWord = 0; // copied by the stream when it is bound
    InitializerTable initializers;
};
