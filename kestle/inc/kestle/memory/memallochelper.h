#pragma once
// Typed helpers over the entry points: objects allocated through the interface
// (kind 2) and destroyed with their storage freed to the owning allocator (kind 5).

#include "kestle/memory/memalloc.h"

#include <new>
#include <utility>

namespace System::Memory {

// Constructs a T in storage from the allocator that SelectAllocator gives for
// (sizeof, alignof, preferred or the engine default heap). Null when the storage
// could not be had (no constructor runs).
template <typename T, typename... Args>
T* NewObject(Kestle::Allocator* preferred, Args&&... args) {
    Kestle::Allocator* a = SelectFor(sizeof(T), alignof(T), preferred);
    if (!a)
        return nullptr;
    void* p = alignof(T) > 16
                  ? Kestle::GetMemoryInterface()->AllocateAligned(Kestle::kKindObject, sizeof(T), alignof(T), a,
                                                                  nullptr, nullptr, nullptr, 0, nullptr)
                  : Kestle::GetMemoryInterface()->Allocate(Kestle::kKindObject, sizeof(T), a, nullptr, nullptr,
                                                           nullptr, 0, nullptr);
    return p ? new (p) T(std::forward<Args>(args)...) : nullptr;
}

// Runs the destructor, then frees the storage (kind 5) to its owner.
template <typename T>
void DeleteObject(T* object, uint32_t line = 0, const char* file = nullptr) {
    if (!object)
        return;
    object->~T();
    FreeObjectStorageAuto(const_cast<void*>(static_cast<const void*>(object)), line, file);
}

} // namespace System::Memory

// Class operators that route new and delete of a class through the memory
// interface. They return null instead of throwing, so a failed new skips the
// constructor. Place inside the class body.
#define KESTLE_MEMORY_OPERATORS                                                                                   \
    static void* operator new(size_t size) noexcept {                                                             \
        return ::Kestle::GetMemoryInterface()->Allocate(                                                          \
            ::Kestle::kKindObject, size, ::System::Memory::SelectFor(size, ::System::Memory::kDefaultAlignment),  \
            nullptr, nullptr, nullptr, 0, nullptr);                                                               \
    }                                                                                                             \
    static void* operator new(size_t size, ::Kestle::Allocator* preferred) noexcept {                             \
        return ::Kestle::GetMemoryInterface()->Allocate(                                                          \
            ::Kestle::kKindObject, size,                                                                          \
            ::System::Memory::SelectFor(size, ::System::Memory::kDefaultAlignment, preferred), nullptr, nullptr,  \
            nullptr, 0, nullptr);                                                                                 \
    }                                                                                                             \
    static void* operator new(size_t, void* where) noexcept { return where; }                                     \
    static void operator delete(void* pointer) noexcept { ::System::Memory::FreeObjectStorageAuto(pointer); }     \
    static void operator delete(void* pointer, ::Kestle::Allocator*) noexcept {                                   \
        ::System::Memory::FreeObjectStorageAuto(pointer);                                                         \
    }                                                                                                             \
    static void operator delete(void*, void*) noexcept {}
