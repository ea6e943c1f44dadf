#pragma once
// Base of the middleware's classes: their new and delete go through the default memory
// manager, and new yields none (the construction is skipped) when memory runs out.

#include <cstddef>

namespace Ostrel {

class RootObject {
public:
    RootObject() = default;
    virtual ~RootObject() = default;

    static void* operator new(size_t size) noexcept;
    static void* operator new[](size_t size) noexcept;
    static void* operator new(size_t size, const char* file, int line) noexcept;
    static void* operator new[](size_t size, const char* file, int line) noexcept;
    static void* operator new(size_t, void* where) noexcept { return where; }
    static void operator delete(void* p) noexcept;
    static void operator delete[](void* p) noexcept;
    static void operator delete(void* p, const char*, int) noexcept;
    static void operator delete[](void* p, const char*, int) noexcept;
    static void operator delete(void*, void*) noexcept {}
};

} // namespace Ostrel
