#pragma once
// The reference-count interface of objects held by SharedPtr. The count lives in the
// implementing class and changes with interlocked operations; Release does not destroy:
// the SharedPtr that sees it return 0 calls Destroy.

namespace qv::common {

template <typename T>
class Shared {
public:
    // The count after the increment.
    virtual int AddRef() = 0;
    // The count after the decrement.
    virtual int Release() = 0;
    // Destroys the object (a pooled class's memory goes back to its pool).
    virtual void Destroy() = 0;

protected:
    ~Shared() = default;
};

} // namespace qv::common
