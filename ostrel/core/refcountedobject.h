#pragma once
// Shared ownership by an intrusive 16-bit count (1 after construction), changed atomically
// (the reference-count lock stays a leaf that nothing here takes); the last release
// destroys the object. A count that
// reaches 0xFFFF stays there and the object is never freed: a leak, never a use after free.

#include "ostrel/core/rootobject.h"

#include <cstdint>

namespace Ostrel {

class RefCountedObject : public RootObject {
public:
    static constexpr uint16_t kSaturated = 0xFFFF;

    RefCountedObject() = default;
    // A copy is a new object with its own single reference.
    RefCountedObject(const RefCountedObject&) : RootObject() {}
    RefCountedObject& operator=(const RefCountedObject&) { return *this; }
    ~RefCountedObject() override = default;

    virtual RefCountedObject* AcquireRef();
    virtual void ReleaseRef();
    uint16_t GetRefCount() const;

    // Test seam: presets the count.
    void SetRefCountForTest(uint16_t count);

private:
    uint16_t m_refCount = 1;
};

} // namespace Ostrel
