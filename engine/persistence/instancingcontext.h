#pragma once
// Private copies of shared objects made while paths are resolved: each source
// object is copied at most once per context, and every copy's container is
// marked as an instance. The context holds a handle on every source and copy
// until it is destroyed.

#include "engine/object/handle.h"
#include "kestle/containers/smallarray.h"

class ManagedObject;

class InstancingContext {
public:
    InstancingContext() = default;
    virtual ~InstancingContext();
    InstancingContext(const InstancingContext&) = delete;
    InstancingContext& operator=(const InstancingContext&) = delete;

    // A handle on the copy of source in this context (a null handle when the
    // source cannot be copied).
    virtual Handle Instance(ManagedObject* source);

    uint32_t GetInstanceCount() const { return m_pairs.GetSize(); }

private:
    struct Pair {
        HandleContainer* source;
        HandleContainer* copy;
    };
    SmallArray<Pair> m_pairs;
};
