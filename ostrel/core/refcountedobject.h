#pragma once
// Shared ownership by an intrusive 16-bit count (1 after construction) under the
// process-wide reference-count lock; the last release destroys the object.

#include "ostrel/core/rootobject.h"

#include <cstdint>

namespace Ostrel {

class RefCountedObject : public RootObject {
public:
    RefCountedObject() = default;
    // A copy is a new object with its own single reference.
    RefCountedObject(const RefCountedObject&) : RootObject() {}
    RefCountedObject& operator=(const RefCountedObject&) { return *this; }
    ~RefCountedObject() override = default;

    virtual RefCountedObject* AcquireRef();
    virtual void ReleaseRef();
    uint16_t GetRefCount() const;

private:
    uint16_t m_refCount = 1;
};

} // namespace Ostrel
