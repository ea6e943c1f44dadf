// Object serializer: stream and object headers, whole-object reads and writes, object creation.
#include "engine/serialization/objectserializer.h"

#include "engine/serialization/objectserializerinternal.h"
#include "engine/object/classmanager.h"
#include "engine/object/dynamicpropertiesset.h"
#include "engine/object/genericobject.h"
#include "engine/object/classfactory.h"
#include "engine/object/handle.h"
#include "engine/object/handlemanager.h"
#include "engine/fastload/loading.h"
#include "engine/fastload/loadblockallocator.h"
#include "kestle/containers/lstring.h"
#include "engine/object/managedobject.h"
#include "engine/object/object.h"
#include "engine/serialization/objectlinkqueue.h"
#include "engine/object/objectmanager.h"
#include "engine/fastload/partialserializationinfo.h"
#include "engine/persistence/persistenceapply.h"
#include "engine/object/propertyaccessor.h"
#include "engine/object/propertyarrayaccessor.h"
#include "engine/serialization/propertyconversion.h"
#include "engine/serialization/serializerbackend.h"
#include "engine/serialization/serializerfilter.h"
#include "kestle/containers/bigarray.h"
#include "kestle/containers/string.h"
#include "kestle/memory/engineallocators.h"
#include "kestle/memory/memalloc.h"
#include "kestle/memory/profiler.h"
#include "system/math/crc32.h"
#include "system/math/matrix33.h"
#include "system/math/matrix44.h"
#include "system/math/quaternion.h"
#include "system/math/vector2.h"
#include "system/math/vector3.h"
#include "system/math/vector4.h"
#include <cstdio>
#include <cstring>
#include <new>

using namespace ObjectSerializerInternal;

ObjectSerializer::HeaderValues::~HeaderValues() { System::Memory::FreeAndNull(objectName); }

ObjectSerializer::ObjectSerializer(SerializerBackend* backend) : m_backend(backend) {
    m_backend->SetFormatVersion(SerializerBackend::kFormatVersion);
}

ObjectSerializer::~ObjectSerializer() {
    if (m_filter)
        m_filter->DropReference();
}

bool ObjectSerializer::IsReading() const { return m_backend->IsReading(); }
bool ObjectSerializer::Failed() const { return m_streamRefused || m_backend->HasFailed(); }

void ObjectSerializer::SetFilter(SerializerFilter* filter) {
    if (filter)
        filter->AddReference();
    if (m_filter)
        m_filter->DropReference();
    m_filter = filter;
}

void ObjectSerializer::BeginStream(LoadInformation* information) {
    m_state.headerState = 2;
    m_state.currentProperty = nullptr;
    m_state.reserved = 0;
    if (information)
        m_state.loadInformation = information;
    const bool reading = IsReading();
    if (m_mode == 0) {
        uint16_t version = uint16_t(kVersion);
        m_backend->BeginElement("SerializerVersion");
        m_backend->U16(&version);
        m_backend->EndElement("SerializerVersion");
        if (reading) {
            if (version == 0 || version > kVersion) {
                m_streamRefused = true;
                m_backend->SetFailed();
                return;
            }
            m_state.version = version;
            m_backend->SetFormatVersion(version);
        }
        m_prerequisites.Clear();
        if (m_state.version >= 8) {
            m_prerequisiteMark = m_backend->SaveMark();
            int32_t listMark = m_prerequisiteMark;
            m_backend->BeginElement("PrerequisitesMark");
            m_backend->ExchangeMark(&listMark);
            m_backend->EndElement("PrerequisitesMark");
            uint32_t count = 0;
            m_backend->BeginElement("NumberOfPrerequisites");
            m_backend->U32(&count);
            m_backend->EndElement("NumberOfPrerequisites");
            if (reading && count > 0 && !Failed()) {
                if (count > kMaxPrerequisites || !m_prerequisites.ResizeFill(count, ObjectID(0))) {
                    m_streamRefused = true;
                    m_backend->SetFailed();
                    return;
                }
                const int32_t back = m_backend->SaveMark();
                m_backend->SeekMark(listMark);
                for (uint32_t i = 0; i < count; ++i) {
                    m_backend->BeginElement("PrerequisiteObjectID");
                    m_backend->U32(&m_prerequisites[i]);
                    m_backend->EndElement("PrerequisiteObjectID");
                }
                m_backend->SeekMark(back);
            }
        }
    }
    if (m_state.version >= 10) {
        PartialSerializationInfo* description = information ? information->blockDescription : nullptr;
        bool haveBlockAllocator = false;
        if (!reading) {
            // True without a description to follow would leave the stream unreadable.
            const auto* current = static_cast<const Object*>(m_state.currentObject);
            haveBlockAllocator = description && current &&
                                 current->GetClassDescriptor()->HasFlag(ClassDescriptor::kPartialSerialization);
        }
        m_backend->BeginElement("HaveBlockAllocator");
        m_backend->Bool(&haveBlockAllocator);
        m_backend->EndElement("HaveBlockAllocator");
        if (haveBlockAllocator && !Failed()) {
            PartialSerializationInfo dropped;
            ExchangeBlockDescription(description ? description : &dropped);
        }
    }
}

void ObjectSerializer::ExchangeBlockDescription(PartialSerializationInfo* info) {
    const bool reading = IsReading();
    uint16_t version = reading ? 0 : PartialSerializationInfo::kVersion;
    m_backend->BeginElement("Version");
    m_backend->U16(&version);
    m_backend->EndElement("Version");
    if (reading)
        info->version = version;
    auto records = [&](SmallArray<PartialSerializationInfo::Record>& list, const char* countName) {
        uint32_t count = list.GetSize();
        m_backend->BeginElement(countName);
        m_backend->U32(&count);
        m_backend->EndElement(countName);
        if (reading && !Failed() &&
            (count > kMaxPrerequisites || !list.ResizeFill(count, PartialSerializationInfo::Record{{0, 0}, 0, 0}))) {
            m_streamRefused = true;
            m_backend->SetFailed();
            return;
        }
        for (uint32_t i = 0; i < list.GetSize() && !Failed(); ++i) {
            uint64_t type = uint64_t(list[i].type.valueClassID) | (uint64_t(list[i].type.typeWord) << 32);
            m_backend->BeginElement("Type");
            m_backend->NamedID64(nullptr, &type);
            m_backend->EndElement("Type");
            m_backend->BeginElement("Size");
            m_backend->U32(&list[i].count);
            m_backend->EndElement("Size");
            list[i].type.valueClassID = uint32_t(type);
            list[i].type.typeWord = uint32_t(type >> 32);
        }
    };
    if (version == 2) {
        m_backend->BeginElement("PartialSerialization");
        m_backend->Bool(&info->partial);
        m_backend->EndElement("PartialSerialization");
        records(info->records, "Size");
        if (info->partial)
            records(info->partialRecords, "PartialSerializationSize");
    } else if (version == 1) {
        records(info->records, "Size");
    } else if (version == 0) {
        uint32_t count = 0;
        m_backend->BeginElement("Size");
        m_backend->U32(&count);
        m_backend->EndElement("Size");
        for (uint32_t i = 0; i < count && !Failed(); ++i) {
            uint32_t classID = 0, size = 0;
            m_backend->U32(&classID);
            m_backend->U32(&size);
        }
    }
}

void ObjectSerializer::EndStream() {
    if (IsReading() || m_mode != 0 || m_prerequisites.IsEmpty() || m_prerequisiteMark < 0)
        return;
    int32_t end = m_backend->SaveMark();
    m_backend->SeekMark(m_prerequisiteMark);
    m_backend->BeginElement("PrerequisitesMark");
    m_backend->ExchangeMark(&end);
    m_backend->EndElement("PrerequisitesMark");
    uint32_t count = m_prerequisites.GetSize();
    m_backend->BeginElement("NumberOfPrerequisites");
    m_backend->U32(&count);
    m_backend->EndElement("NumberOfPrerequisites");
    m_backend->SeekMark(end);
    for (uint32_t i = 0; i < count; ++i) {
        ObjectID id = m_prerequisites[i];
        m_backend->BeginElement("PrerequisiteObjectID");
        m_backend->U32(&id);
        m_backend->EndElement("PrerequisiteObjectID");
    }
}

uint32_t ObjectSerializer::AddPrerequisite(ObjectID id) {
    if (IsReading())
        return 0;
    for (uint32_t i = 0; i < m_prerequisites.GetSize(); ++i)
        if (m_prerequisites[i] == id)
            return i;
    m_prerequisites.PushBack(id);
    return m_prerequisites.GetSize() - 1;
}

void ObjectSerializer::ObjectHeader(const char* typeName, HeaderValues* h) {
    if (m_mode == 1 || m_mode == 2) {
        m_state.currentClassID = h->classID;
        m_state.currentObjectID = h->objectID;
        return;
    }
    if (m_state.headerState == 0)
        return;
    const bool reading = IsReading();
    m_backend->BeginElement("ObjectInfo");
    int32_t objectVersion = m_state.version;
    if (m_state.version < 8 && m_state.headerState != 2) {
        uint16_t own = uint16_t(objectVersion);
        m_backend->BeginElement("SerializerVersion");
        m_backend->U16(&own);
        m_backend->EndElement("SerializerVersion");
        if (reading && (own == 0 || own > kVersion)) {
            m_streamRefused = true;
            m_backend->SetFailed();
        }
        objectVersion = own;
    }
    if (m_state.headerState == 2)
        m_state.headerState = 1;
    uint16_t classVersion = 0;
    if (m_mode != 3) {
        if (objectVersion >= 13) {
            uint8_t count = uint8_t(h->versionCount);
            m_backend->BeginElement("NbClassVersionsInfo");
            m_backend->U8(&count);
            m_backend->EndElement("NbClassVersionsInfo");
            if (reading) {
                h->readVersions.ResizeFill(count, VersionEntry{0, 0});
                h->versions = h->readVersions.GetData();
                h->versionCount = h->readVersions.GetSize();
            }
            for (uint32_t i = 0; i < h->versionCount && !Failed(); ++i) {
                VersionEntry entry = h->versions[i];
                uint16_t version = uint16_t(entry.version);
                m_backend->BeginElement("VersionClassID");
                m_backend->U32(&entry.classID);
                m_backend->EndElement("VersionClassID");
                m_backend->BeginElement("Version");
                m_backend->U16(&version);
                m_backend->EndElement("Version");
                if (reading)
                    h->readVersions[i] = VersionEntry{entry.classID, version};
            }
        } else {
            m_backend->BeginElement("ClassVersion");
            m_backend->U16(&classVersion);
            m_backend->EndElement("ClassVersion");
        }
        m_backend->BeginElement("ObjectName");
        m_backend->CountedText(&h->objectName);
        m_backend->EndElement("ObjectName");
    }
    m_backend->BeginElement("ObjectID");
    m_backend->U32(&h->objectID);
    m_backend->EndElement("ObjectID");
    if (m_mode != 3) {
        if (objectVersion >= 14) {
            m_backend->BeginElement("InstancingMode");
            m_backend->U8(&h->instancingMode);
            m_backend->EndElement("InstancingMode");
            if (h->instancingMode == 1) {
                m_backend->BeginElement("FatherID");
                m_backend->U32(&h->fatherID);
                m_backend->EndElement("FatherID");
            } else {
                h->fatherID = 0;
            }
        } else {
            m_backend->BeginElement("InstanceOf");
            m_backend->U32(&h->fatherID);
            m_backend->EndElement("InstanceOf");
            h->instancingMode = 2;
        }
    }
    m_backend->BeginElement("Type");
    m_backend->NamedID(typeName, &h->classID);
    m_backend->EndElement("Type");
    m_backend->EndElement("ObjectInfo");
    m_state.classVersion = objectVersion >= 13 ? 0 : classVersion;
    m_state.version = objectVersion;
    m_state.pendingDynamicProperties = nullptr;
    if (m_mode != 3) {
        m_backend->BeginNode("Object");
        m_backend->BeginNode("Properties");
    }
    if (objectVersion < 2) {
        if (h->classID == 0)
            h->classID = ClassDescriptor::kObjectID;
        else if (h->classID == 0xFFFFFFFFu)
            h->classID = ClassDescriptor::kValueClass;
        if (h->objectID == 0xFFFFFFFFu)
            h->objectID = 0;
        if (h->fatherID == 0xFFFFFFFFu)
            h->fatherID = 0;
    }
    m_state.currentClassID = h->classID;
    m_state.currentClass = nullptr;
    m_state.currentObjectID = h->objectID;
    m_state.flags &= uint8_t(~kInArrayValues);
}

void ObjectSerializer::BeginObject(const char* typeName, const char* objectName, ClassID classID, ObjectID objectID,
                                   ObjectID) {
    if (IsReading())
        return;
    const ClassDescriptor* d = ClassManager::FindClass(classID);
    HeaderValues h;
    h.classID = classID;
    if (!(d && d->HasFlag(ClassDescriptor::kNoIdentity)) && m_mode != 1) {
        ObjectID id = objectID;
        if (m_idMode == 2)
            id = 0;
        else if (id == 0)
            id = PersistentIDOf(static_cast<const Object*>(m_state.currentObject), true);
        h.objectID = IsTransient(id) ? 0 : id;
    }
    if (objectName && *objectName) {
        const size_t n = std::strlen(objectName);
        h.objectName = static_cast<char*>(System::Memory::AllocateBlock(n + 1));
        if (h.objectName)
            std::memcpy(h.objectName, objectName, n + 1);
    }
    if (d) {
        h.versions = d->versionTable;
        h.versionCount = d->versionCount;
    }
    ObjectHeader(typeName, &h);
    m_state.currentClass = d;
}

void ObjectSerializer::EndObject() {
    if (m_mode != 0 || m_state.headerState == 0)
        return;
    if (IsReading())
        ReadRemainingProperties();
    m_backend->EndNode("Properties");
    if (m_backend->BeginNode("Dynamic Properties")) {
        if (auto* set = static_cast<DynamicPropertiesSet*>(m_state.pendingDynamicProperties))
            DynamicProperties(set);
        m_backend->EndNode("Dynamic Properties");
    }
    m_state.pendingDynamicProperties = nullptr;
    m_backend->EndNode("Object");
}

GenericObject* ObjectSerializer::CurrentGeneric() const {
    // An object of a value class has no virtual table to ask.
    if (!(m_state.flags & kReadingGeneric)) {
        const ClassDescriptor* d =
            m_state.currentClass ? m_state.currentClass : ClassManager::FindClass(m_state.currentClassID);
        if (d && d->IsValueClass())
            return nullptr;
    }
    auto* object = static_cast<Object*>(m_state.currentObject);
    if (!object || !object->IsKindOf(GenericObject::GetStaticClassDescriptor()))
        return nullptr;
    return static_cast<GenericObject*>(object);
}

bool ObjectSerializer::ReadGenericObject(Object** slot, bool readHeader, bool allocate) {
    HeaderValues h;
    bool created = false;
    if (readHeader) {
        ObjectHeader(nullptr, &h);
        if (Failed())
            return false;
        if (allocate && !*slot) {
            *slot = static_cast<Object*>(Engine::CreateInstance<GenericObject>(0, nullptr));
            created = *slot != nullptr;
        }
    }
    if (!*slot || !(*slot)->IsKindOf(GenericObject::GetStaticClassDescriptor())) {
        m_backend->EndNode("Properties");
        m_backend->EndNode("Object");
        return false;
    }
    auto* generic = static_cast<GenericObject*>(*slot);
    if (readHeader) {
        generic->ObjectClassID = h.classID;
        generic->FatherID = h.fatherID;
        generic->ObjectIDValue = h.objectID;
        SmallArray<GenericObject::ClassVersion> versions;
        for (uint32_t i = 0; i < h.versionCount; ++i)
            versions.PushBack(GenericObject::ClassVersion{h.versions[i].classID, uint16_t(h.versions[i].version)});
        generic->SetClassVersions(versions.GetData(), versions.GetSize());
    }
    const SerializerObjectState saved = m_state;
    m_state.currentObject = generic;
    m_state.flags |= kReadingGeneric;
    ReadRemainingProperties();
    m_backend->EndNode("Properties");
    if (m_backend->BeginNode("Dynamic Properties")) {
        if (!m_backend->IsNodeEnd())
            DynamicProperties(&generic->properties);
        m_backend->EndNode("Dynamic Properties");
    }
    m_backend->EndNode("Object");
    m_state = saved;
    m_lastCreated = created ? *slot : nullptr;
    return !Failed();
}

void ObjectSerializer::ReadRemainingProperties() {
    while (!Failed() && !m_backend->IsNodeEnd()) {
        if (!m_backend->BeginNode("Property"))
            return;
        uint32_t id = 0;
        m_backend->BeginElement("Name");
        m_backend->NamedID(nullptr, &id);
        m_backend->EndElement("Name");
        id = ReadIDFixup(id);
        PropertyTypeInfo type{0, 0};
        ExchangeTypeInfo(&type);
        ReadStoredProperty(id, type);
    }
}

ObjectID ObjectSerializer::PersistentIDOf(const Object* object, bool searchNew) const {
    if (!object || m_idMode == 2 || !IsManaged(object))
        return 0;
    ObjectManager* objects = ObjectManager::Get();
    if (!objects)
        return 0;
    auto* managed = const_cast<ManagedObject*>(static_cast<const ManagedObject*>(object));
    ObjectID id = objects->FindObjectID(managed, false, m_mode == 1);
    if (id == 0 && searchNew)
        id = objects->FindObjectID(managed, false, true);
    return IsTransient(id) ? 0 : id;
}

bool ObjectSerializer::CreatesInLoadBlock() const {
    return m_state.loadBlockAllocator && (m_state.flags & kFromLoadBlock) && m_state.lastPointerStatus == kPtrInline;
}

Object* ObjectSerializer::CreateObject(ClassID classID, ObjectID objectID) {
    const ClassDescriptor* found = ClassManager::FindClass(classID);
    if (!found)
        return nullptr;
    if (CreatesInLoadBlock())
        return m_state.loadBlockAllocator->FindOrCreate(classID, objectID);
    // Plain objects (node solvers and the like) are not the object manager's to make.
    if (!found->IsKindOf(ManagedObject::GetStaticClassDescriptor()))
        return ClassManager::CreateObject(classID, nullptr);
    if (ObjectManager* objects = ObjectManager::Get())
        return objects->CreateObject(classID, objectID, nullptr);
    return ClassManager::CreateObject(classID, nullptr);
}

Object* ObjectSerializer::CreateObjectOfClass(const ClassDescriptor* descriptor, ObjectID objectID) {
    if (!descriptor)
        return nullptr;
    if (CreatesInLoadBlock())
        return m_state.loadBlockAllocator->FindOrCreate(descriptor, objectID);
    return CreateObject(descriptor->classID, objectID);
}

bool ObjectSerializer::PeekObjectInfo(ClassID* classID, ObjectID* objectID, ObjectID* fatherID, ::String* name,
                                      uint16_t* classVersion, uint8_t* instancingMode) {
    *classID = 0;
    *objectID = 0;
    *fatherID = 0;
    *classVersion = 0;
    *instancingMode = 0;
    if (!IsReading())
        return false;
    m_state.flags |= kReadingGeneric;
    BeginStream(nullptr);
    if (Failed())
        return false;
    m_backend->BeginElement("ObjectInfo");
    SmallArray<VersionEntry> versions;
    if (m_state.version >= 13) {
        uint8_t count = 0;
        m_backend->BeginElement("NbVersionsInfo");
        m_backend->U8(&count);
        m_backend->EndElement("NbVersionsInfo");
        for (uint32_t i = 0; i < count && !Failed(); ++i) {
            VersionEntry entry{0, 0};
            uint16_t version = 0;
            m_backend->BeginElement("VersionClassID");
            m_backend->U32(&entry.classID);
            m_backend->EndElement("VersionClassID");
            m_backend->BeginElement("Version");
            m_backend->U16(&version);
            m_backend->EndElement("Version");
            entry.version = version;
            versions.PushBack(entry);
        }
    } else {
        m_backend->BeginElement("ClassVersion");
        m_backend->U16(classVersion);
        m_backend->EndElement("ClassVersion");
    }
    char* text = nullptr;
    m_backend->BeginElement("ObjectName");
    m_backend->CountedText(&text);
    m_backend->EndElement("ObjectName");
    m_backend->BeginElement("ObjectID");
    m_backend->U32(objectID);
    m_backend->EndElement("ObjectID");
    if (m_state.version >= 14) {
        m_backend->BeginElement("InstancingMode");
        m_backend->U8(instancingMode);
        m_backend->EndElement("InstancingMode");
        if (*instancingMode == 1) {
            m_backend->BeginElement("FatherID");
            m_backend->U32(fatherID);
            m_backend->EndElement("FatherID");
        }
    } else {
        m_backend->BeginElement("InstanceOf");
        m_backend->U32(fatherID);
        m_backend->EndElement("InstanceOf");
        *instancingMode = 2;
    }
    m_backend->BeginElement("Type");
    m_backend->NamedID(nullptr, classID);
    m_backend->EndElement("Type");
    m_backend->EndElement("ObjectInfo");
    if (!versions.IsEmpty()) {
        *classVersion = uint16_t(versions[versions.GetSize() - 1].version);
        for (const VersionEntry& entry : versions)
            if (entry.classID == *classID)
                *classVersion = uint16_t(entry.version);
    }
    if (name && !Failed())
        name->Assign(text ? text : "");
    System::Memory::FreeAndNull(text);
    if (Failed()) {
        *classID = 0;
        *objectID = 0;
        *fatherID = 0;
        *classVersion = 0;
        *instancingMode = 0;
        return false;
    }
    return true;
}

const char* ObjectSerializer::GetCurrentObjectName() {
    if (!g_currentObjectName.set)
        return "";
    const CurrentObjectName& n = g_currentObjectName;
    return Loading::GetObjectDebugName(nullptr, n.descriptor, n.classID, n.objectID);
}
Object* ObjectSerializer::GetCurrentRootObject() { return g_currentRootObject; }

bool ObjectSerializer::SerializeObject(Object** slot, LoadInformation* information) {
    // An object of an old stream may state its own version; the stream's holds after it.
    const int32_t containerVersion = m_state.version;
    const bool keepsName = m_mode != 1;
    const CurrentObjectName savedName = g_currentObjectName;
    Object* const savedRoot = g_currentRootObject;
    const bool done = ExchangeWholeObject(slot, information);
    if (keepsName)
        g_currentObjectName = savedName;
    g_currentRootObject = savedRoot;
    m_state.version = containerVersion;
    return done;
}

bool ObjectSerializer::ExchangeWholeObject(Object** slot, LoadInformation* information) {
    m_state.flags &= uint8_t(~kReadingGeneric);
    void* savedCurrent = m_state.currentObject;
    if (!IsReading()) {
        Object* object = *slot;
        if (object) {
            m_state.currentObject = object;
            object->Serialize(this);
        }
        m_state.currentObject = savedCurrent;
        return !Failed();
    }
    HeaderValues h;
    ObjectHeader(nullptr, &h);
    if (Failed()) {
        m_state.currentObject = savedCurrent;
        return false;
    }
    ClassID classID = h.classID;
    if (const ClassDescriptor* real = ClassManager::FindClassByAlias(classID))
        classID = real->classID;
    const ClassDescriptor* d = ClassManager::FindClass(classID);
    m_state.currentClassID = classID;
    m_state.currentClass = d;
    ObjectID id = h.objectID;
    if (d && d->HasFlag(ClassDescriptor::kNoIdentity))
        id = 0;
    ObjectManager* objects = ObjectManager::Get();
    ManagedObject* existing = (id && objects) ? objects->FindObject(id) : nullptr;
    const ObjectReadScopes scopes(d);
    if (information)
        m_state.loadInformation = information;
    if (m_mode != 1)
        g_currentObjectName = {d, classID, id, true};
    uint8_t instancing = h.instancingMode;
    if (m_state.version < 14 && instancing == 2 && h.fatherID == 0)
        instancing = 0;

    Object* chosen = nullptr;
    if (*slot && (*slot)->GetClassID() != classID && instancing != 0)
        chosen = *slot;
    else if (existing)
        chosen = existing;
    if (chosen) {
        // Loading never makes two objects of one id: the stored copy is skipped.
        *slot = chosen;
        m_backend->EndNode("Properties");
        m_backend->EndNode("Object");
        m_state.currentObject = savedCurrent;
        return !Failed();
    }
    Object* object = *slot;
    const bool hasFather = object && objects && IsManaged(object) &&
                           objects->GetFatherID(static_cast<const ManagedObject*>(object)) != 0;
    if (object && (object->GetClassID() != classID || hasFather)) {
        if (KeepsObjectOfOtherClass(d)) {
            // The kept object is refilled by its own class: the stored members are
            // matched against its layout, never against the stored class's.
            m_state.currentClass = object->GetClassDescriptor();
            m_state.currentClassID = object->GetClassID();
        } else {
            Object::Delete(object);
            object = nullptr;
        }
    }
    if (object && id && objects && IsManaged(object))
        objects->RegisterID(static_cast<ManagedObject*>(object), id);
    const bool created = !object && d && !CreatesInLoadBlock();
    if (!object && d)
        object = CreateObject(classID, id);
    *slot = object;
    if (m_mode != 1)
        g_currentRootObject = object;
    if (object) {
        m_state.currentObject = object;
        if (m_filter)
            m_filter->BeforeObject(m_state);
        object->Serialize(this);
        if (d && d->HasFlag(ClassDescriptor::kDataObject))
            Persistence::ApplyTo(object);
        if (m_filter)
            m_filter->AfterObject(m_state);
        if (id && IsManaged(object))
            if (HandleManager* handles = HandleManager::Get())
                handles->BindObjectByID(id, static_cast<ManagedObject*>(object));
    } else {
        m_state.flags |= kCompactArray;
        m_backend->EndNode("Properties");
        m_backend->EndNode("Object");
    }
    m_state.currentObject = savedCurrent;
    m_lastCreated = created ? object : nullptr;
    return !Failed();
}

bool ObjectSerializer::SerializeObjectAs(Object** slot, ClassDescriptor::SerializeFunction function, ClassID classID,
                                         bool create) {
    const ClassDescriptor* d = ClassManager::FindClass(classID);
    if (IsReading() && !d)
        return ReadGenericObject(slot, true, true);
    if (!IsReading()) {
        if (*slot) {
            if (d && !d->HasFlag(ClassDescriptor::kNoIdentity) && m_mode != 1)
                m_state.currentObjectID = PersistentIDOf(*slot, true);
            m_state.currentObject = *slot;
            if (function)
                function(*slot, this);
            else
                (*slot)->Serialize(this);
        }
        return !Failed();
    }
    HeaderValues h;
    ObjectHeader(nullptr, &h);
    if (Failed() || !d) {
        m_backend->EndNode("Properties");
        m_backend->EndNode("Object");
        return false;
    }
    m_state.currentClass = d;
    m_state.currentClassID = classID;
    bool created = false;
    if (!*slot && create && h.instancingMode != 1) {
        // The factory hands back an object already known by the id: not made here.
        ObjectManager* objects = ObjectManager::Get();
        const bool known = h.objectID && objects && objects->FindObject(h.objectID);
        created = !known && !CreatesInLoadBlock();
        *slot = CreateObjectOfClass(d, h.objectID);
    }
    m_state.currentObjectID = h.objectID;
    Object* object = *slot;
    if (!object) {
        m_state.flags |= kCompactArray;
        m_backend->EndNode("Properties");
        m_backend->EndNode("Object");
        return false;
    }
    if (h.objectID && !d->HasFlag(ClassDescriptor::kNoIdentity) && IsManaged(object))
        if (ObjectManager* objects = ObjectManager::Get())
            objects->RegisterID(static_cast<ManagedObject*>(object), h.objectID);
    m_state.currentObject = object;
    if (function)
        function(object, this);
    else
        object->Serialize(this);
    m_lastCreated = created ? object : nullptr;
    return !Failed();
}
