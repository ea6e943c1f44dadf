#include "engine/object/propertybufferhandle.h"

#include "engine/object/classdescriptor.h"
#include "engine/object/classmanager.h"
#include "engine/object/object.h"
#include "engine/persistence/propertybuffer.h"

PropertyBufferHandle::PropertyBufferHandle(const PropertyBufferHandle& other) { Take(other.m_entry, other.m_weak); }

PropertyBufferHandle& PropertyBufferHandle::operator=(const PropertyBufferHandle& other) {
    if (this != &other) {
        PropertyBufferEntry* entry = other.m_entry;
        const bool weak = other.m_weak != 0;
        Release();
        Take(entry, weak);
    }
    return *this;
}

void PropertyBufferHandle::Take(PropertyBufferEntry* entry, bool weak) {
    m_entry = entry;
    m_weak = weak ? 1 : 0;
    if (!entry)
        return;
    entry->users.fetch_add(1, std::memory_order_acq_rel);
    if (!weak)
        entry->modeZeroUsers.fetch_add(1, std::memory_order_acq_rel);
}

void PropertyBufferHandle::Release() {
    if (!m_entry)
        return;
    m_entry->users.fetch_sub(1, std::memory_order_acq_rel);
    if (!m_weak)
        m_entry->modeZeroUsers.fetch_sub(1, std::memory_order_acq_rel);
    m_entry = nullptr;
    m_weak = 0;
}

void PropertyBufferHandle::BindAddress(ManagedObject* owner, const PropertyAccessor& accessor, PropertyTypeInfo info,
                                       int32_t index, bool weak, bool direct) {
    Release();
    PropertyBuffer* buffer = PropertyBuffer::Get();
    if (buffer)
        Take(buffer->AcquireEntry(owner, accessor, info, index, direct), weak);
}

void PropertyBufferHandle::Bind(ManagedObject* owner, Object* object, uint32_t propertyID, int32_t index, bool weak,
                                bool direct) {
    Release();
    if (!object)
        return;
    const ClassDescriptor* cls = object->GetClassDescriptor();
    const PropertyDescriptor* property = ClassDescriptor::FindPropertyForObject(cls, propertyID, object);
    if (property)
        BindAddress(owner, PropertyAccessor(object, property), property->GetTypeInfo(), index, weak, direct);
}

void PropertyBufferHandle::BindInClass(ManagedObject* owner, void* object, ClassID classID, uint32_t propertyID,
                                       int32_t index, bool weak, bool direct) {
    Release();
    const ClassDescriptor* cls = ClassManager::FindClass(classID);
    if (!object || !cls)
        return;
    const PropertyDescriptor* property = ClassDescriptor::FindPropertyForObject(cls, propertyID, object);
    if (property)
        BindAddress(owner, PropertyAccessor(object, property), property->GetTypeInfo(), index, weak, direct);
}

bool PropertyBufferHandle::IsValid() const { return m_entry && m_entry->group; }

uint32_t PropertyBufferHandle::GetStrongCount() const {
    return m_entry ? m_entry->modeZeroUsers.load(std::memory_order_acquire) : 0;
}

uint32_t PropertyBufferHandle::GetHandleCount() const {
    return m_entry ? m_entry->users.load(std::memory_order_acquire) : 0;
}

void PropertyBufferHandle::Write(const void* source) const { PropertyBuffer::Get()->Write(m_entry, source); }
void PropertyBufferHandle::Read(void* destination) const { PropertyBuffer::Get()->Read(m_entry, destination); }
void PropertyBufferHandle::TakeSnapshot() const { PropertyBuffer::Get()->RequestSnapshot(m_entry); }
void PropertyBufferHandle::RestoreSnapshot() const { PropertyBuffer::Get()->CommitSnapshot(m_entry); }
void PropertyBufferHandle::ReadSnapshot(void* destination) const {
    PropertyBuffer::Get()->ReadSnapshot(m_entry, destination);
}
bool PropertyBufferHandle::IsWritten() const { return m_entry && (m_entry->flags & PropertyBufferEntry::kWritten); }
bool PropertyBufferHandle::HasValue() const { return m_entry && (m_entry->flags & PropertyBufferEntry::kValidA); }
bool PropertyBufferHandle::HasSnapshot() const { return m_entry && (m_entry->flags & PropertyBufferEntry::kValidB); }

void SetPropertyBufferValue(const void* source, ManagedObject* owner, Object* object, uint32_t propertyID,
                            int32_t index) {
    PropertyBufferHandle handle;
    handle.Bind(owner, object, propertyID, index, false, false);
    if (handle.IsValid())
        handle.Write(source);
}
