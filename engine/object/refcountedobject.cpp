#include "engine/object/refcountedobject.h"

#include "engine/object/classfactory.h"
#include "engine/object/classmanager.h"
#include "engine/object/initializer.h"
#include "kestle/containers/smallarray.h"
#include "kestle/memory/memalloc.h"
#include "kestle/thread/criticalsection.h"

constinit ClassDescriptor RefCountedObject::s_classDescriptor =
    Engine::DescribeClass<RefCountedObject>("RefCountedObject", Object::kClassID);

void RefCountedObject::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

namespace {

struct ReleaseList {
    Kestle::CriticalSection lock;
    SmallArray<RefCountedObject*> objects;
};

// Created on first use and never destroyed: requests may come from any thread
// at any time of the program's life.
ReleaseList& GetReleaseList() {
    static ReleaseList* list = new ReleaseList();
    return *list;
}

struct Hold {
    explicit Hold(Kestle::CriticalSection& lock) : m_lock(lock) { m_lock.Enter(); }
    ~Hold() { m_lock.Leave(); }
    Kestle::CriticalSection& m_lock;
};

void DestroyObject(RefCountedObject* object) {
    object->~RefCountedObject();
    System::Memory::FreeObjectStorageAuto(object);
}

} // namespace

Object* RefCountedObject::Clone(Object* destination) const {
    auto* copy = destination ? static_cast<RefCountedObject*>(destination)
                             : static_cast<RefCountedObject*>(Engine::CreateInstance<RefCountedObject>(0, nullptr));
    if (copy)
        Engine::Initializer::RecordPointer(this, copy);
    return copy;
}

void RefCountedObject::RequestRelease() {
    ReleaseList& list = GetReleaseList();
    Hold hold(list.lock);
    if (m_queued)
        return;
    const uint32_t before = list.objects.GetSize();
    if (list.objects.PushBack(this) != before)
        m_queued = 1;
}

void RefCountedObject::ProcessReleaseList() {
    ReleaseList& list = GetReleaseList();
    Hold hold(list.lock);
    for (RefCountedObject* object : list.objects) {
        if (object->GetCount() > 0)
            object->m_queued = 0;
        else
            DestroyObject(object);
    }
    list.objects.ResetSize();
}

void RefCountedObject::DestroyReleaseList() {
    ReleaseList& list = GetReleaseList();
    Hold hold(list.lock);
    for (RefCountedObject* object : list.objects)
        DestroyObject(object);
    list.objects.Clear();
}

uint32_t RefCountedObject::GetReleaseListSize() {
    ReleaseList& list = GetReleaseList();
    Hold hold(list.lock);
    return list.objects.GetSize();
}
