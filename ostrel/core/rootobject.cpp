#include "ostrel/core/rootobject.h"

#include "ostrel/core/memorymanager.h"

namespace Ostrel {

void* RootObject::operator new(size_t size) noexcept { return MemoryManager::Allocate(size); }
void* RootObject::operator new[](size_t size) noexcept { return MemoryManager::AllocateArray(size); }
void* RootObject::operator new(size_t size, const char* file, int line) noexcept {
    return MemoryManager::AllocateTagged(size, file, line);
}
void* RootObject::operator new[](size_t size, const char* file, int line) noexcept {
    return MemoryManager::AllocateArrayTagged(size, file, line);
}
void RootObject::operator delete(void* p) noexcept { MemoryManager::Free(p); }
void RootObject::operator delete[](void* p) noexcept { MemoryManager::FreeArray(p); }
void RootObject::operator delete(void* p, const char*, int) noexcept { MemoryManager::Free(p); }
void RootObject::operator delete[](void* p, const char*, int) noexcept { MemoryManager::FreeArray(p); }

} // namespace Ostrel
