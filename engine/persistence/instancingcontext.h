#pragma once
// Private copies of shared objects made while paths are resolved: each source
// object is copied at most once per context, and every copy's container is
// marked as an instance. The context's clone map holds a binding on every
// source and copy until the context is destroyed.

#include "engine/object/clonemap.h"
#include "engine/object/handle.h"

class ManagedObject;

class InstancingContext {
public:
    InstancingContext() = default;
    virtual ~InstancingContext() = default;
    InstancingContext(const InstancingContext&) = delete;
    InstancingContext& operator=(const InstancingContext&) = delete;

    // A handle on the copy of source in this context (a null handle when the
    // source cannot be copied).
    virtual Handle Instance(ManagedObject* source);

    uint32_t GetInstanceCount() const { return m_map.GetSize(); }
    CloneMap& GetCloneMap() { return m_map; }

private:
    CloneMap m_map;
};
