#include "engine/persistence/persistencemanager.h"

#include "engine/persistence/persistenceapply.h"

#include "engine/fastload/binarystream.h"
#include "engine/object/classfactory.h"
#include "engine/object/classmanager.h"
#include "engine/object/handlecontainer.h"
#include "engine/object/handlemanager.h"
#include "engine/object/initializer.h"
#include "engine/object/managedobject.h"
#include "engine/fastload/ownedobjectreader.h"
#include "engine/persistence/persistenceobject.h"

PersistenceManager* PersistenceManager::s_instance = nullptr;

constinit ClassDescriptor PersistenceManager::s_classDescriptor =
    Engine::DescribeClass<PersistenceManager>("PersistenceManager", Object::kClassID);

void PersistenceManager::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

namespace {

struct ManagerHold {
    explicit ManagerHold(PersistenceManager* manager) : m_manager(manager) { m_manager->Lock(); }
    ~ManagerHold() { m_manager->Unlock(); }
    PersistenceManager* m_manager;
};

} // namespace

PersistenceManager* PersistenceManager::Create() {
    if (!s_instance)
        s_instance = new PersistenceManager();
    return s_instance;
}

void PersistenceManager::Destroy() {
    delete s_instance;
    s_instance = nullptr;
}

PersistenceManager::PersistenceManager() { m_persistenceObjects.SetKeepOrder(true); }

PersistenceManager::~PersistenceManager() { DeleteEntries(); }

void PersistenceManager::DeleteEntries() {
    for (PersistenceObject* entry : m_persistenceObjects)
        Object::Delete(entry);
    m_persistenceObjects.Clear();
}

PersistenceObject* PersistenceManager::FindOrCreate(HandleContainer* container, bool create) {
    for (PersistenceObject* entry : m_persistenceObjects)
        if (entry->m_object.GetContainer() == container)
            return entry;
    if (!create || !container)
        return nullptr;
    auto* entry = static_cast<PersistenceObject*>(Engine::CreateInstance<PersistenceObject>(0, nullptr));
    if (!entry)
        return nullptr;
    entry->m_object = Handle(container);
    const uint32_t before = m_persistenceObjects.GetSize();
    if (m_persistenceObjects.PushBack(entry) == before) {
        Object::Delete(entry);
        return nullptr;
    }
    return entry;
}

void Persistence::ApplyTo(Object* object) { PersistenceManager::ApplyTo(object); }

void PersistenceManager::ApplyTo(Object* object) {
    PersistenceManager* manager = s_instance;
    HandleManager* handles = HandleManager::Get();
    if (!manager || !handles || !object ||
        !object->GetClassDescriptor()->IsKindOf(ManagedObject::GetStaticClassDescriptor()))
        return;
    ManagerHold hold(manager);
    if (manager->m_persistenceObjects.IsEmpty())
        return;
    // A temporary handle finds the object's container (made on demand).
    HandleContainer* container = handles->AcquireContainer(0, static_cast<ManagedObject*>(object));
    if (!container)
        return;
    PersistenceObject* entry = manager->FindOrCreate(container, false);
    handles->ReleaseContainer(container);
    if (entry)
        entry->Apply();
}

void PersistenceManager::RestoreAll() {
    ManagerHold hold(this);
    for (PersistenceObject* entry : m_persistenceObjects)
        entry->Restore();
}

void PersistenceManager::Clear() {
    ManagerHold hold(this);
    RestoreAll();
    DeleteEntries();
}

Object* PersistenceManager::Clone(Object* destination) const {
    auto* copy = destination ? static_cast<PersistenceManager*>(destination) : new PersistenceManager();
    Engine::Initializer::RecordPointer(this, copy);
    for (PersistenceObject* entry : m_persistenceObjects) {
        auto* entryCopy = static_cast<PersistenceObject*>(entry->Clone(nullptr));
        if (entryCopy)
            copy->m_persistenceObjects.PushBack(entryCopy);
    }
    return copy;
}

void PersistenceManager::Detach() {
    for (PersistenceObject* entry : m_persistenceObjects)
        entry->Detach();
}

void PersistenceManager::LoadBinary(BinaryReadStream* readStream) {
    auto* stream = static_cast<BinaryStream*>(readStream);
    uint32_t count = 0;
    if (!stream->ReadValue(count))
        return;
    if (count > SmallArray<void>::kMaxElements || count > stream->Remaining()) {
        stream->MarkFailed();
        return;
    }
    for (uint32_t i = 0; i < count; ++i) {
        Object* entry = nullptr;
        if (!Engine::ReadOwnedObject(stream, PersistenceObject::GetStaticClassDescriptor(), &entry))
            return;
        if (entry)
            m_persistenceObjects.PushBack(static_cast<PersistenceObject*>(entry));
    }
}
