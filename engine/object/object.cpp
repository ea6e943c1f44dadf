#include "engine/object/object.h"

#include "engine/object/classfactory.h"
#include "engine/object/classmanager.h"
#include "engine/object/handlemanager.h"
#include "kestle/memory/mempagemarker.h"
#include "kestle/memory/memalloc.h"
#include "kestle/memory/memoryinterface.h"

constinit ClassDescriptor Object::s_classDescriptor = [] {
    ClassDescriptor d = Engine::DescribeClass<Object>("Object", ClassDescriptor::kNoBaseRoot, ClassDescriptor::kAbstract);
    d.detach = nullptr;
    return d;
}();

void Object::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

void Object::Serialize(ObjectSerializer*) {}
void Object::LoadBinary(BinaryReadStream*) {}
Object* Object::Clone(Object*) const { return nullptr; }

void Object::Delete(Object* object) {
    if (!object)
        return;
    HandleManager* manager = HandleManager::Get();
    if (manager)
        manager->Lock();
    object->Detach();
    Kestle::Allocator* owner = Kestle::FindAllocator(object);
    object->~Object();
    System::Memory::FreeObjectStorage(object, owner);
    if (manager)
        manager->Unlock();
}

bool Object::IsKindOfID(ClassID id) const {
    if (const ClassDescriptor* d = ClassManager::FindClass(id))
        return IsKindOf(d);
    return id == GetClassID();
}

namespace Engine {

void* AllocateObjectStorage(size_t size, size_t alignment) {
    Kestle::Allocator* a = System::Memory::SelectFor(size, alignment, System::Memory::DefaultHeap);
    if (alignment > 16)
        return Kestle::GetMemoryInterface()->AllocateAligned(Kestle::kKindObject, size, alignment, a, nullptr, nullptr,
                                                             nullptr, 0, nullptr);
    return Kestle::GetMemoryInterface()->Allocate(Kestle::kKindObject, size, a, nullptr, nullptr, nullptr, 0, nullptr);
}

} // namespace Engine
