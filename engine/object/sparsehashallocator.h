#pragma once
// Memory of the engine's sparse hash maps: blocks from the allocator the
// framework selects for their size, the calling thread's container heap
// preferred. The STL-shaped adapter hands the maps these three functions.

#include <cstddef>

namespace SparseHash {

// Null for size 0.
void* Allocate(size_t size);
// Without a block, as Allocate.
void* Realloc(void* block, size_t size);
void Free(void* block);

template <typename T>
class StlAllocator {
public:
    using value_type = T;
    using pointer = T*;
    using const_pointer = const T*;
    using reference = T&;
    using const_reference = const T&;
    using size_type = size_t;
    using difference_type = ptrdiff_t;
    template <typename U>
    struct rebind {
        using other = StlAllocator<U>;
    };

    StlAllocator() = default;
    template <typename U>
    StlAllocator(const StlAllocator<U>&) {}

    T* allocate(size_t n, const void* = nullptr) { return static_cast<T*>(Allocate(n * sizeof(T))); }
    void deallocate(T* p, size_t) { Free(p); }
    size_t max_size() const { return size_t(-1) / sizeof(T); }
    T* address(T& x) const { return &x; }
    const T* address(const T& x) const { return &x; }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(static_cast<Args&&>(args)...);
    }
    template <typename U>
    void destroy(U* p) {
        p->~U();
    }
    bool operator==(const StlAllocator&) const { return true; }
    bool operator!=(const StlAllocator&) const { return false; }
};

} // namespace SparseHash
