#include "engine/persistence/persistenceobject.h"

#include "engine/fastload/binarystream.h"
#include "engine/object/classfactory.h"
#include "engine/object/classmanager.h"
#include "engine/object/initializer.h"
#include "engine/object/managedobject.h"
#include "engine/persistence/propertypathresults.h"

#include <new>

constinit ClassDescriptor PersistenceObject::s_classDescriptor =
    Engine::DescribeClass<PersistenceObject>("PersistenceObject", Object::kClassID);

void PersistenceObject::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

namespace {

// A dynamic property that holds the value found at one result.
PropertyTypeInfo ValueType(const PropertyPathResult& result) {
    const PropertyTypeInfo info = result.property->GetTypeInfo();
    if (PropertyTypeTable::IsArrayKind(info.GetType()) && result.index >= 0 &&
        result.index != PropertyPathEntry::kNoIndex)
        return info.GetElementTypeInfo();
    return info;
}

int32_t AccessIndex(const PropertyPathResult& result) {
    return result.index == PropertyPathEntry::kNoIndex ? -1 : result.index;
}

} // namespace

PersistenceObject::~PersistenceObject() {
    m_paths.DestroyAll();
}

int32_t PersistenceObject::AddValue(const PropertyPath& path, PropertyTypeInfo type, const void* value) {
    const uint32_t i = m_paths.GetSize();
    const PropertyDescriptor* d = m_values.FindByID(i + 1);
    if (!d)
        d = m_values.AddProperty(i + 1, type.valueClassID, type.typeWord, 0);
    if (!d)
        return -1;
    m_values.WriteValue(d, value);
    const uint32_t before = m_captured.GetSize();
    if (m_captured.PushBack(0) == before)
        return -1;
    if (m_paths.PushBack(path) == i) {
        m_captured.ForceSize(before);
        return -1;
    }
    return int32_t(i);
}

bool PersistenceObject::CaptureValue(uint32_t i, DynamicPropertiesSet* set) {
    ManagedObject* object = m_object.Get();
    if (!object || i >= m_paths.GetSize())
        return false;
    PropertyPathResults results;
    if (!m_paths[i].Resolve(object, &results, nullptr, 0, 0))
        return false;
    const PropertyPathResult& result = results[0];
    const PropertyTypeInfo type = ValueType(result);
    const PropertyDescriptor* d = set->FindByID(i + 1);
    if (d && !(d->GetTypeInfo() == type))
        return false;
    if (!d)
        d = set->AddProperty(i + 1, type.valueClassID, type.typeWord, 0);
    if (!d)
        return false;
    result.value.GetValue(set->GetValueAddress(d), AccessIndex(result), true);
    return true;
}

bool PersistenceObject::ApplyValue(uint32_t i, DynamicPropertiesSet* set) {
    ManagedObject* object = m_object.Get();
    if (!object || i >= m_paths.GetSize())
        return false;
    const PropertyDescriptor* d = set->FindByID(i + 1);
    if (!d)
        return false;
    PropertyPathResults results;
    if (!m_paths[i].Resolve(object, &results, nullptr, 0, 0))
        return false;
    for (uint32_t r = 0; r < results.GetCount(); ++r) {
        // A member whose type is not the stored value's is left alone.
        if (!(ValueType(results[r]) == d->GetTypeInfo()))
            continue;
        results[r].value.SetValue(set->GetValueAddress(d), AccessIndex(results[r]), true);
    }
    return true;
}

void PersistenceObject::Apply() {
    if (!m_object.Get())
        return;
    for (uint32_t i = 0; i < m_paths.GetSize(); ++i) {
        if (!m_captured[i] && CaptureValue(i, &m_prior))
            m_captured[i] = 1;
        if (m_captured[i])
            ApplyValue(i, &m_values);
    }
}

void PersistenceObject::Restore() {
    if (!m_object.Get())
        return;
    for (uint32_t i = 0; i < m_paths.GetSize(); ++i)
        if (m_captured[i])
            ApplyValue(i, &m_prior);
}

Object* PersistenceObject::Clone(Object* destination) const {
    auto* copy = destination ? static_cast<PersistenceObject*>(destination)
                             : static_cast<PersistenceObject*>(Engine::CreateInstance<PersistenceObject>(0, nullptr));
    if (!copy)
        return nullptr;
    Engine::Initializer::RecordPointer(this, copy);
    copy->m_object = m_object;
    copy->m_captured = m_captured;
    copy->m_paths = m_paths;
    copy->m_values = m_values;
    copy->m_prior = m_prior;
    return copy;
}

void PersistenceObject::Detach() {
    for (PropertyPath& path : m_paths)
        path.Detach();
    m_values.Detach();
    m_prior.Detach();
}

void PersistenceObject::LoadBinary(BinaryReadStream* readStream) {
    auto* stream = static_cast<BinaryStream*>(readStream);
    if (!stream->ReadHandle(&m_object))
        return;
    uint32_t count = 0;
    if (!stream->ReadValue(count))
        return;
    if (count > SmallArray<void>::kMaxElements || count > stream->Remaining()) {
        stream->MarkFailed();
        return;
    }
    m_paths.DestroyAll();
    for (uint32_t i = 0; i < count; ++i) {
        if (m_paths.PushBack(PropertyPath()) == i) {
            stream->MarkFailed();
            return;
        }
        if (!stream->ReadTypedObject(
                [](void* path, BinaryStream* s) { PropertyPath::LoadBinary(path, s); }, &m_paths[i]))
            return;
    }
    uint32_t flags = 0;
    if (!stream->ReadValue(flags))
        return;
    if (flags != count) {
        // One flag per path: anything else is bad content.
        stream->MarkFailed();
        return;
    }
    m_captured.Clear();
    if (count != 0) {
        if (!m_captured.SetSizeUninit(count) || !stream->ReadFixed(m_captured.GetData(), count)) {
            stream->MarkFailed();
            return;
        }
    }
    for (DynamicPropertiesSet* set : {&m_values, &m_prior})
        if (!stream->ReadTypedObject(
                [](void* s, BinaryStream* in) { in->ReadDynamicProperties(static_cast<DynamicPropertiesSet*>(s)); },
                set))
            return;
}
