#pragma once
// Interlocked operations on plain 32-bit words, all with full ordering.

#include <cstdint>

namespace Kestle {

inline int32_t AtomicAdd(int32_t* target, int32_t value) {
    return __atomic_add_fetch(target, value, __ATOMIC_SEQ_CST);
}
inline int32_t AtomicIncrement(int32_t* target) { return __atomic_add_fetch(target, 1, __ATOMIC_SEQ_CST); }
inline int32_t AtomicDecrement(int32_t* target) { return __atomic_sub_fetch(target, 1, __ATOMIC_SEQ_CST); }
inline int32_t AtomicExchange(int32_t* target, int32_t value) {
    return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}
// Stores value when *target equals expected; returns the old value.
inline int32_t AtomicCompareExchange(int32_t* target, int32_t expected, int32_t value) {
    __atomic_compare_exchange_n(target, &expected, value, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return expected;
}
inline int32_t AtomicLoad(const int32_t* target) { return __atomic_load_n(target, __ATOMIC_SEQ_CST); }

// A reference count kept with interlocked operations. Release reports when the
// count reached 0; what happens to the object then is the owner's decision.
class RefCounted {
public:
    virtual ~RefCounted() = default;
    // Returns the count before the increment.
    int32_t AddRef() { return AtomicIncrement(&m_refCount) - 1; }
    bool Release() { return AtomicDecrement(&m_refCount) == 0; }
    int32_t RefCount() const { return AtomicLoad(&m_refCount); }

protected:
    int32_t m_refCount = 0;
};

} // namespace Kestle
