#pragma once
// Standard containers whose nodes come from the middleware's memory manager.

#include "ostrel/core/memorymanager.h"

#include <cstddef>
#include <list>
#include <map>
#include <new>
#include <vector>

namespace Ostrel {

template <typename T>
class qAllocator {
public:
    using value_type = T;

    qAllocator() noexcept = default;
    template <typename U>
    qAllocator(const qAllocator<U>&) noexcept {}

    T* allocate(size_t n) {
        if (n > SIZE_MAX / sizeof(T))
            throw std::bad_array_new_length();
        void* p = MemoryManager::Allocate(MemoryManager::GetDefault(), n * sizeof(T), "qAllocator", 0,
                                          MemoryManager::kArray);
        if (p == nullptr)
            throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, size_t) noexcept { MemoryManager::Free(MemoryManager::GetDefault(), p, MemoryManager::kArray); }

    template <typename U>
    bool operator==(const qAllocator<U>&) const noexcept { return true; }
};

template <typename T>
using qList = std::list<T, qAllocator<T>>;
template <typename T>
using qVector = std::vector<T, qAllocator<T>>;
template <typename K, typename V, typename Less = std::less<K>>
using qMap = std::map<K, V, Less, qAllocator<std::pair<const K, V>>>;

} // namespace Ostrel
