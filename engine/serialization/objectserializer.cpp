#include "engine/serialization/objectserializer.h"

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
#include "engine/persistence/persistencemanager.h"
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

namespace {

// Stored prerequisite lists longer than this are taken as corrupt.
constexpr uint32_t kMaxPrerequisites = 16383;
// Type word bits that must agree between a stored and a declared property:
// static count, bit-field flag and element type.
constexpr uint32_t kMatchedTypeBits = 0x7FFFu | (1u << 22) | (0x3Fu << 23);
// Type word mask of streams before version 9 (generic flag and bit 31 dropped).
constexpr uint32_t kOldTypeWordMask = 0x7FFF7FFFu;
// Descriptor flag: handle targets of data classes are written too.
constexpr uint32_t kWriteHandleTarget = 0x100000u;

uint32_t TypeOf(uint32_t typeWord) { return (typeWord >> PropertyDescriptor::kTypeShift) & 0x3F; }
bool IsDynamicArray(uint32_t type) { return type == kTypeBigArray || type == kTypeSmallArray; }
bool IsManaged(const Object* object) {
    return object && object->IsKindOf(ManagedObject::GetStaticClassDescriptor());
}

// Name and root of the object being read, for debug output and asserts.
// What the current-object name is made of: it is formatted only when asked for,
// so a load does not pay for a text per object.
struct CurrentObjectName {
    const ClassDescriptor* descriptor = nullptr;
    ClassID classID = 0;
    ObjectID objectID = 0;
    bool set = false;
};
CurrentObjectName g_currentObjectName;
Object* g_currentRootObject = nullptr;

// A stored object of this class (or a derived one) read over an object of
// another class refills that object instead of replacing it.
constexpr ClassID kRigidBodyComponentID = Crc32::HashStringConst("RigidBodyComponent");

bool KeepsObjectOfOtherClass(const ClassDescriptor* stored) {
    const ClassDescriptor* rigidBody = ClassManager::FindClass(kRigidBodyComponentID);
    return stored && rigidBody && stored->IsKindOf(rigidBody);
}

// The two profiling scopes around the read of one object: its kind, then its class.
struct ObjectReadScopes {
    explicit ObjectReadScopes(const ClassDescriptor* d)
        : kind(d && d->HasFlag(ClassDescriptor::kDataObject) ? "::Data" : "Embedded"),
          type(d ? d->name : "UnknownType") {}
    System::Profiler::Scope kind;
    System::Profiler::Scope type;
};

// A value that holds objects by pointer (alone or as elements): what an owning
// property deletes.
bool OwnsWhatItRead(PropertyTypeInfo info) {
    if (info.IsGeneric() || info.IsBitField())
        return false;
    const uint32_t code = info.GetEffectiveType();
    return code == kTypeObjectPtr || code == kTypeBaseObjectPtr;
}

const PropertyDescriptor* FindDeclared(const ClassDescriptor* d, uint32_t propertyID) {
    for (; d; d = d->baseDescriptor)
        for (uint32_t i = 0; i < d->propertyCount; ++i)
            if (d->properties[i].propertyID == propertyID)
                return &d->properties[i];
    return nullptr;
}

} // namespace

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

void ObjectSerializer::SetDynamicProperties(DynamicPropertiesSet* set) {
    if (m_mode == 3)
        DynamicProperties(set);
    else
        m_state.pendingDynamicProperties = set;
}

void ObjectSerializer::DynamicProperties(DynamicPropertiesSet* set) {
    const SerializerObjectState saved = m_state;
    m_state.flags &= uint8_t(~kFromLoadBlock);
    m_state.flags |= kInArrayValues;
    if (IsReading()) {
        // Links into the set's block follow it when it moves as the set grows.
        uint32_t start[2] = {0, 0};
        if (ObjectLinkQueue* queue = ObjectLinkQueue::Get())
            queue->GetRequestCounts(&start[0], &start[1]);
        const uint32_t savedCreated = m_objectsCreated;
        const uint32_t savedNamed = m_objectsNamed;
        while (!Failed() && !m_backend->IsNodeEnd()) {
            if (m_mode != 3 && !m_backend->BeginNode("Property"))
                break;
            char* name = nullptr;
            if (m_mode != 3) {
                m_backend->BeginElement("Name");
                m_backend->CountedText(&name);
                m_backend->EndElement("Name");
                System::Memory::FreeAndNull(name);
            }
            uint32_t id = 0;
            m_backend->BeginElement("ID");
            m_backend->U32(&id);
            m_backend->EndElement("ID");
            id = ReadIDFixup(id);
            PropertyTypeInfo type{0, 0};
            ExchangeTypeInfo(&type);
            if (m_mode != 3) {
                uint8_t header = 0;
                PropertyHeaderFlags(&header);
            }
            if (PropertyTypeTable::IsObjectKind(TypeOf(type.typeWord)))
                if (const ClassDescriptor* real = ClassManager::FindClassByAlias(type.valueClassID))
                    type.valueClassID = real->classID;
            // Elements of a class this program does not have are kept as
            // placeholders; so are the links a generic object keeps, which name
            // objects it only carries through to the next save.
            const uint32_t code = TypeOf(type.typeWord);
            const bool genericLink = (saved.flags & kReadingGeneric) &&
                                     (code == kTypeObjectPtr || code == kTypeBaseObjectPtr || code == kTypeReference);
            const bool placeholders =
                (saved.flags & kPlaceholders) || genericLink ||
                (HoldsObjectElements(type) &&
                 ((saved.flags & kReadingGeneric) || !ClassManager::FindClass(type.valueClassID)));
            const uint32_t typeWord = type.typeWord | (placeholders ? PropertyDescriptor::kGenericValue : 0);
            const void* oldBlock = set->GetData();
            const uint32_t oldSize = set->GetDataSize();
            const PropertyDescriptor* added =
                Failed() ? nullptr : set->AddProperty(id, type.valueClassID, typeWord, PropertyDescriptor::kSaved);
            if (added && oldBlock)
                MovePendingLinks(oldBlock, oldSize, set->GetData(), start);
            void* address = added ? set->GetValueAddress(added) : nullptr;
            m_objectsCreated = 0;
            m_objectsNamed = 0;
            if (!address || !Property(address, added, false)) {
                // A value the set cannot hold is skipped with its node.
                if (m_mode == 0 && !Failed())
                    m_backend->SkipNode();
            }
            // Objects stored inline belonged to the writer's property: the set
            // that made them owns them now, and writes them inline again.
            if (address && OwnsWhatItRead(added->GetTypeInfo()) && m_objectsCreated && !m_objectsNamed)
                set->AddPropertyFlags(added, PropertyDescriptor::kOwnsPointer);
            m_state.flags |= kInArrayValues;
        }
        m_objectsCreated = savedCreated;
        m_objectsNamed = savedNamed;
    } else {
        // Values a reader could not place (classes or enums it does not know) are not written.
        const ClassDescriptor* owner =
            m_state.currentClass ? m_state.currentClass : ClassManager::FindClass(m_state.currentClassID);
        const auto writable = [owner](const PropertyDescriptor* d) {
            const uint32_t type = d->GetType();
            if (PropertyTypeTable::IsObjectKind(type) || HoldsObjectElements(d->GetTypeInfo()))
                return ClassManager::FindClass(d->valueClassID) != nullptr;
            if (type == kTypeEnum)
                return ClassManager::FindEnumInClass(owner, d->valueClassID) != nullptr;
            return true;
        };
        uint32_t written = 0;
        for (const PropertyDescriptor* d = set->Begin(); d && d != set->End(); ++d)
            written += writable(d) ? 1 : 0;
        if (m_mode == 3) {
            m_backend->BeginElement("NbDynamicProperties");
            m_backend->U32(&written);
            m_backend->EndElement("NbDynamicProperties");
        }
        for (const PropertyDescriptor* d = set->Begin(); d && d != set->End() && !Failed(); ++d) {
            if (!writable(d))
                continue;
            if (m_mode != 3) {
                m_backend->BeginNode("Property");
                char* empty = nullptr;
                m_backend->BeginElement("Name");
                m_backend->CountedText(&empty);
                m_backend->EndElement("Name");
            }
            uint32_t id = d->propertyID;
            m_backend->BeginElement("ID");
            m_backend->U32(&id);
            m_backend->EndElement("ID");
            PropertyTypeInfo info = d->GetTypeInfo();
            ExchangeTypeInfo(&info);
            if (m_mode != 3) {
                uint8_t header = 0;
                PropertyHeaderFlags(&header);
            }
            PropertyDescriptor saved_d = *d;
            saved_d.flags |= PropertyDescriptor::kSaved;
            if (!Property(set->GetValueAddress(d), &saved_d, false) && m_mode == 0)
                m_backend->EndNode("Property");
            m_state.flags |= kInArrayValues;
        }
    }
    m_state = saved;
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

bool ObjectSerializer::KeepAsDeprecated(uint32_t storedID, PropertyTypeInfo storedType) {
    GenericObject* generic = CurrentGeneric();
    const uint32_t type = TypeOf(storedType.typeWord);
    // Only a generic object has a list to keep values in; values of other
    // objects, and values the exchange cannot hold here, are skipped.
    const bool placeholderArray = HoldsObjectElements(storedType);
    const bool staticArray = type == kTypeStaticArray;
    if (!generic || (PropertyTypeTable::IsArrayKind(type) && !placeholderArray && !staticArray))
        return SkipStoredProperty(storedType);
    // Objects, alone or in an array, inline or linked, are kept as generic
    // placeholders: an inline one holds its stored properties, a link its id. No
    // link is queued into the list's values, which move as the list grows.
    const bool objectValue = type == kTypeObject || type == kTypeBaseObject || type == kTypeObjectPtr ||
                             type == kTypeBaseObjectPtr || type == kTypeReference;
    uint32_t typeWord =
        storedType.typeWord | ((objectValue || placeholderArray) ? PropertyDescriptor::kGenericValue : 0);
    // A static array is kept as a dynamic one of the stored count.
    if (staticArray)
        typeWord = (typeWord & ~(PropertyTypeInfo::kStaticCountMask | (0x3Fu << PropertyDescriptor::kTypeShift))) |
                   (uint32_t(kTypeBigArray) << PropertyDescriptor::kTypeShift);
    const PropertyDescriptor* added = generic->properties.AddProperty(
        storedID, storedType.valueClassID, typeWord, DynamicPropertiesSet::kDescriptorFlags);
    void* address = added ? generic->properties.GetValueAddress(added) : nullptr;
    if (!address)
        return SkipStoredProperty(storedType);
    const SerializerObjectState saved = m_state;
    m_state.flags |= kInArrayValues | kReadingGeneric;
    m_state.currentDynamicProperty = const_cast<PropertyDescriptor*>(added);
    m_state.patchBase = generic;
    m_state.nestedFlags &= uint8_t(~1);
    PropertyDescriptor asStored = *added;
    asStored.flags |= PropertyDescriptor::kSaved;
    const bool done = staticArray ? StaticArrayIntoGeneric(address, &asStored, storedType.GetStaticCount())
                                  : Property(address, &asStored, false);
    m_state = saved;
    return done;
}

bool ObjectSerializer::StaticArrayIntoGeneric(void* address, const PropertyDescriptor* descriptor,
                                              uint32_t storedCount) {
    PropertyArrayAccessor accessor(ArrayRef{address, false}, descriptor->GetTypeInfo(), false);
    uint32_t count = storedCount;
    if (accessor.GetElementSize() == 0 || !BeginStaticArray(&count, descriptor))
        return false;
    // Every stored element takes at least one byte of the node.
    if (m_mode == 0 && count > uint32_t(m_backend->NodeBytesLeft() > 0 ? m_backend->NodeBytesLeft() : 0))
        m_backend->SetFailed();
    if (!Failed() && !accessor.Resize(count))
        m_backend->SetFailed();
    const bool hadPlaceholders = (m_state.flags & kPlaceholders) != 0;
    if (descriptor->GetTypeInfo().IsGenericObjectValue())
        m_state.flags |= kPlaceholders;
    for (uint32_t i = 0; i < accessor.Count() && !Failed(); ++i)
        Property(accessor.ElementAddress(i), descriptor, true);
    if (!hadPlaceholders)
        m_state.flags &= uint8_t(~kPlaceholders);
    m_state.flags &= uint8_t(~kInArrayValues);
    m_backend->EndElement("Values");
    if (m_mode == 0)
        m_backend->EndNode("Property");
    return !Failed();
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
            PersistenceManager::ApplyTo(object);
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

bool ObjectSerializer::ShouldSerialize(const PropertyDescriptor* descriptor) {
    m_state.currentProperty = descriptor;
    m_arrayGate = 0;
    m_shouldSerializeResult = 1;
    if ((m_mode == 0 || m_mode == 1) && !(descriptor->flags & PropertyDescriptor::kSaved))
        return false;
    return !Failed();
}

void ObjectSerializer::ExchangeTypeInfo(PropertyTypeInfo* info) {
    uint64_t value = uint64_t(info->valueClassID) | (uint64_t(info->typeWord) << 32);
    m_backend->BeginElement("Type");
    m_backend->NamedID64(nullptr, &value);
    m_backend->EndElement("Type");
    if (IsReading()) {
        info->valueClassID = uint32_t(value);
        info->typeWord = uint32_t(value >> 32);
        if (m_state.version < 9)
            info->typeWord &= kOldTypeWordMask;
    }
}

void ObjectSerializer::PropertyHeaderFlags(uint8_t* flags) {
    if (m_state.version >= 11) {
        m_backend->BeginElement("PropertyHeaderFlag");
        m_backend->U8(flags);
        m_backend->EndElement("PropertyHeaderFlag");
        return;
    }
    bool final = (*flags & kHeaderFinal) != 0;
    bool owned = (*flags & kHeaderOwned) != 0;
    m_backend->BeginElement("Final");
    m_backend->Bool(&final);
    m_backend->EndElement("Final");
    m_backend->BeginElement("Owned");
    m_backend->Bool(&owned);
    m_backend->EndElement("Owned");
    if (IsReading())
        *flags = uint8_t((*flags & ~(kHeaderFinal | kHeaderOwned)) | (final ? kHeaderFinal : 0) |
                         (owned ? kHeaderOwned : 0));
}

bool ObjectSerializer::BeginProperty(const PropertyDescriptor* descriptor) {
    if (m_mode != 0 || (m_state.flags & kInArrayValues))
        return true;
    const bool reading = IsReading();
    if (Failed() || (reading && m_backend->IsNodeEnd()))
        return false;
    if (!m_backend->BeginNode("Property"))
        return false;
    uint32_t id = descriptor->propertyID;
    m_backend->BeginElement("Name");
    m_backend->NamedID(nullptr, &id);
    m_backend->EndElement("Name");
    PropertyTypeInfo type = descriptor->GetTypeInfo();
    ExchangeTypeInfo(&type);
    if (reading) {
        id = ReadIDFixup(id);
        const uint32_t storedType = TypeOf(type.typeWord);
        const uint32_t valueType =
            PropertyTypeTable::IsArrayKind(storedType) ? (type.typeWord >> PropertyDescriptor::kElementShift) & 0x3F
                                                       : storedType;
        if (PropertyTypeTable::IsObjectKind(valueType))
            if (const ClassDescriptor* real = ClassManager::FindClassByAlias(type.valueClassID))
                type.valueClassID = real->classID;
        const uint32_t declaredType = descriptor->GetType();
        const bool match = id == descriptor->propertyID && type.valueClassID == descriptor->valueClassID &&
                           ((type.typeWord ^ descriptor->typeWord) & kMatchedTypeBits) == 0 &&
                           (storedType == declaredType || (IsDynamicArray(storedType) && IsDynamicArray(declaredType)));
        if (!match) {
            ReadStoredProperty(id, type);
            return false;
        }
        if (m_filter && m_filter->ShouldFilterProperties(m_state)) {
            m_backend->SkipNode();
            return false;
        }
    }
    uint8_t flags = uint8_t(kHeaderFinal | kHeaderOwned | kHeaderWriter |
                            ((descriptor->flags & PropertyDescriptor::kNotFromBlockBinary) ? kHeaderSkipOnRead : 0));
    PropertyHeaderFlags(&flags);
    return !Failed();
}

void ObjectSerializer::EndProperty() {
    m_state.flags &= uint8_t(~kForceNull);
    if (m_mode != 0 || (m_state.flags & kInArrayValues))
        return;
    m_backend->EndNode("Property");
}

void ObjectSerializer::ValueElement(uint32_t type, void* value) {
    m_backend->BeginElement("Value");
    switch (type) {
    case kTypeBool: {
        auto* byte = static_cast<uint8_t*>(value);
        bool flag = *byte != 0;
        m_backend->Bool(&flag);
        *byte = flag ? 1 : 0;
        break;
    }
    case kTypeChar: m_backend->Char(static_cast<char*>(value)); break;
    case kTypeS8: m_backend->S8(static_cast<int8_t*>(value)); break;
    case kTypeU8: m_backend->U8(static_cast<uint8_t*>(value)); break;
    case kTypeS16: m_backend->S16(static_cast<int16_t*>(value)); break;
    case kTypeU16: m_backend->U16(static_cast<uint16_t*>(value)); break;
    case kTypeS32: m_backend->S32(static_cast<int32_t*>(value)); break;
    case kTypeU32: m_backend->U32(static_cast<uint32_t*>(value)); break;
    case kTypeS64: m_backend->S64(static_cast<int64_t*>(value)); break;
    case kTypeU64: m_backend->U64(static_cast<uint64_t*>(value)); break;
    case kTypeFloat: m_backend->Float(static_cast<float*>(value)); break;
    case kTypeVector2: m_backend->Vector2(static_cast<zefVector2*>(value)); break;
    case kTypeVector3: m_backend->Vector3(static_cast<zefVector3*>(value)); break;
    case kTypeVector4: m_backend->Vector4(static_cast<zefVector4*>(value)); break;
    case kTypeQuaternion: m_backend->Quaternion(static_cast<zefQuaternion*>(value)); break;
    case kTypeMatrix33: m_backend->Matrix33(static_cast<zefMatrix33*>(value)); break;
    case kTypeMatrix44: m_backend->Matrix44(static_cast<zefMatrix44*>(value)); break;
    case kTypeObjectID: m_backend->ObjectIDValue(static_cast<ObjectID*>(value)); break;
    case kTypeString: m_backend->String(static_cast<::String*>(value)); break;
    case kTypeLString: m_backend->LString(static_cast<::LString*>(value)); break;
    default: m_backend->SetFailed(); break;
    }
    m_backend->EndElement("Value");
}

template <typename T>
bool ObjectSerializer::Scalar(uint32_t type, T* value, const PropertyDescriptor* descriptor) {
    if (!ShouldSerialize(descriptor) || !BeginProperty(descriptor))
        return false;
    ValueElement(type, value);
    EndProperty();
    return !Failed();
}

bool ObjectSerializer::BoolProperty(bool* value, const PropertyDescriptor* d) { return Scalar(kTypeBool, value, d); }
bool ObjectSerializer::CharProperty(char* value, const PropertyDescriptor* d) { return Scalar(kTypeChar, value, d); }
bool ObjectSerializer::S8Property(int8_t* value, const PropertyDescriptor* d) { return Scalar(kTypeS8, value, d); }
bool ObjectSerializer::U8Property(uint8_t* value, const PropertyDescriptor* d) { return Scalar(kTypeU8, value, d); }
bool ObjectSerializer::S16Property(int16_t* value, const PropertyDescriptor* d) { return Scalar(kTypeS16, value, d); }
bool ObjectSerializer::U16Property(uint16_t* value, const PropertyDescriptor* d) { return Scalar(kTypeU16, value, d); }
bool ObjectSerializer::S32Property(int32_t* value, const PropertyDescriptor* d) { return Scalar(kTypeS32, value, d); }
bool ObjectSerializer::U32Property(uint32_t* value, const PropertyDescriptor* d) { return Scalar(kTypeU32, value, d); }
bool ObjectSerializer::S64Property(int64_t* value, const PropertyDescriptor* d) { return Scalar(kTypeS64, value, d); }
bool ObjectSerializer::U64Property(uint64_t* value, const PropertyDescriptor* d) { return Scalar(kTypeU64, value, d); }
bool ObjectSerializer::FloatProperty(float* value, const PropertyDescriptor* d) { return Scalar(kTypeFloat, value, d); }
bool ObjectSerializer::VectorProperty(void* value, const PropertyDescriptor* d) { return Scalar(d->GetValueType(), value, d); }
bool ObjectSerializer::StringProperty(::String* value, const PropertyDescriptor* d) { return Scalar(kTypeString, value, d); }
bool ObjectSerializer::LStringProperty(::LString* value, const PropertyDescriptor* d) { return Scalar(kTypeLString, value, d); }

bool ObjectSerializer::ObjectIDProperty(ObjectID* value, const PropertyDescriptor* descriptor) {
    if (!ShouldSerialize(descriptor) || !BeginProperty(descriptor))
        return false;
    ObjectID id = *value;
    if (!IsReading() && (m_idMode == 2 || IsTransient(id)))
        id = 0;
    ValueElement(kTypeObjectID, &id);
    if (IsReading())
        *value = ReadIDFixup(id);
    EndProperty();
    return !Failed();
}

void ObjectSerializer::QueueLink(int32_t kind, ObjectID id, void* target, const PropertyDescriptor* descriptor,
                                 ClassID expected, bool pointer) {
    ObjectLinkQueue* queue = ObjectLinkQueue::Get();
    if (!queue || !queue->GetTopFrame())
        return;
    const uint8_t flag = uint8_t((descriptor->flags >> 22) & 0x301);
    if (pointer)
        queue->QueuePointerRequest(kind, id, target, flag, m_state.currentObjectID, expected, m_state.currentClassID,
                                   descriptor->propertyID, m_state.ownerValue, m_state.currentClassID);
    else
        queue->QueueRequest(kind, id, target, flag, m_state.currentObjectID, expected, m_state.currentClassID,
                            descriptor->propertyID, m_state.ownerValue, m_state.currentClassID);
}

void ObjectSerializer::ExchangeHeldID(const ManagedObject* held, ObjectID* id, const PropertyDescriptor* descriptor) {
    if (m_mode == 1) {
        uint32_t classID = held ? held->GetClassID() : descriptor->valueClassID;
        m_backend->BeginElement("ClassID");
        m_backend->U32(&classID);
        m_backend->EndElement("ClassID");
    }
    m_backend->BeginElement("Value");
    m_backend->U32(id);
    m_backend->EndElement("Value");
}

template <typename Holder>
ObjectID ObjectSerializer::RebindHolder(Holder* value, ObjectID id) {
    id = ReadIDFixup(id);
    if (id != value->GetObjectID() && !Failed()) {
        if (id == 0)
            value->Release();
        else if (HandleManager::Get())
            value->Acquire(id, nullptr);
    }
    return id;
}

bool ObjectSerializer::HandleProperty(Handle* value, const PropertyDescriptor* descriptor) {
    if (!ShouldSerialize(descriptor))
        return false;
    const bool reading = IsReading();
    ObjectID id = 0;
    if (!reading) {
        id = value->GetObjectID();
        if (IsTransient(id) && m_mode != 1)
            id = 0;
        if (m_idMode == 2)
            id = 0;
    }
    if (!BeginProperty(descriptor))
        return false;
    ExchangeHeldID(value->GetRaw(), &id, descriptor);
    EndProperty();
    if (reading)
        id = RebindHolder(value, id);
    m_lastObjectID = id;
    if (!reading && m_mode == 0 && id != 0 && (descriptor->flags & kWriteHandleTarget)) {
        const ClassDescriptor* declared = ClassManager::FindClass(descriptor->valueClassID);
        if (declared && declared->HasFlag(ClassDescriptor::kDataObject))
            QueueLink(kLinkHandle, id, value, descriptor, descriptor->valueClassID, false);
    }
    return !Failed();
}

bool ObjectSerializer::InlineObject(Object** slot, const PropertyDescriptor* descriptor, bool asDeclared) {
    const SerializerObjectState saved = m_state;
    // The object's own members count for the object, not for this value.
    const uint32_t savedCreated = m_objectsCreated;
    const uint32_t savedNamed = m_objectsNamed;
    m_lastCreated = nullptr;
    m_state.headerState = 1;
    if (descriptor->flags & PropertyDescriptor::kNotFromBlock)
        m_state.flags &= uint8_t(~kFromLoadBlock);
    bool done = true;
    if (m_embedObjects && (IsReading() || *slot)) {
        if (asDeclared) {
            const ClassDescriptor* d = ClassManager::FindClass(descriptor->valueClassID);
            done = SerializeObjectAs(slot, d ? d->serialize : nullptr, descriptor->valueClassID, true);
        } else {
            done = SerializeObject(slot, nullptr);
        }
    }
    const uint8_t compact = m_state.flags & kCompactArray;
    m_state = saved;
    m_objectsCreated = savedCreated;
    m_objectsNamed = savedNamed;
    if (IsReading() && *slot)
        ++(*slot == m_lastCreated ? m_objectsCreated : m_objectsNamed);
    m_lastCreated = nullptr;
    // An element object that could not be created leaves a null entry; the
    // enclosing dynamic array of pointers is compacted when it ends.
    const PropertyDescriptor* current = m_state.currentProperty;
    if (compact && current && IsDynamicArray(current->GetType()) && !current->IsBitField()) {
        const uint32_t element = current->GetElementTypeField();
        if (element == kTypeObjectPtr || element == kTypeBaseObjectPtr)
            m_state.flags |= kCompactArray;
    }
    return done;
}

bool ObjectSerializer::ReferenceProperty(Reference* value, const PropertyDescriptor* descriptor) {
    const bool reading = IsReading();
    ObjectID id = 0;
    if (!reading) {
        id = value->GetObjectID();
        if (IsTransient(id) && m_mode != 1)
            id = 0;
        if (m_idMode == 2 || (m_state.flags & kForceNull))
            id = 0;
    }
    if (!ShouldSerialize(descriptor) || !BeginProperty(descriptor))
        return false;
    int32_t status = kPtrByID;
    if (m_state.version >= 7 && (m_mode == 0 || m_mode == 3)) {
        if (!reading)
            status = id == 0 ? kPtrNull
                             : ((descriptor->flags & PropertyDescriptor::kOwnsReference) && m_mode == 0 ? kPtrInline
                                                                                                        : kPtrDataByID);
        uint8_t byte = uint8_t(status);
        m_backend->BeginElement("PtrStatus");
        m_backend->U8(&byte);
        m_backend->EndElement("PtrStatus");
        status = byte;
    }
    if (status == kPtrInline || status == 4) {
        Object* object = reading ? nullptr : value->GetRaw();
        InlineObject(&object, descriptor, false);
        if (reading && object && value->IsNull() && IsManaged(object) && HandleManager::Get())
            *value = Reference(static_cast<ManagedObject*>(object));
        EndProperty();
        return !Failed();
    }
    ExchangeHeldID(value->GetRaw(), &id, descriptor);
    if (m_mode == 0)
        EndProperty();
    if (reading)
        id = RebindHolder(value, id);
    m_lastObjectID = id;
    if ((m_mode == 0 || m_mode == 3) && id != 0 && !Failed() &&
        !(m_filter && m_filter->ShouldSkipReferenceLink(m_state, id)))
        QueueLink(kLinkReference, id, value, descriptor, descriptor->valueClassID, false);
    return !Failed();
}

int32_t ObjectSerializer::PointerStatus(const Object* target, const ClassDescriptor* targetClass,
                                        const PropertyDescriptor* descriptor) {
    const bool reading = IsReading();
    const bool owned = (descriptor->flags & (PropertyDescriptor::kOwnsPointer | PropertyDescriptor::kOwnsReference)) != 0;
    int32_t status = kPtrByID;
    if (m_state.version >= 6) {
        if (!reading) {
            if (!target)
                status = kPtrNull;
            else if (owned)
                status = kPtrInline;
            else if (targetClass && targetClass->HasFlag(ClassDescriptor::kDataObject))
                status = kPtrDataByID;
        }
        if (m_mode == 0 || m_mode == 3) {
            uint8_t byte = uint8_t(status);
            m_backend->BeginElement("PtrStatus");
            m_backend->U8(&byte);
            m_backend->EndElement("PtrStatus");
            status = byte;
        }
        return status;
    }
    bool valid = target != nullptr;
    m_backend->BeginElement("PtrIsValid");
    m_backend->Bool(&valid);
    m_backend->EndElement("PtrIsValid");
    if (!valid)
        return kPtrNull;
    if (m_state.version == 5) {
        uint8_t byte = uint8_t(status);
        m_backend->BeginElement("PtrStatus");
        m_backend->U8(&byte);
        m_backend->EndElement("PtrStatus");
        return byte;
    }
    bool separate = false;
    m_backend->BeginElement("Separate");
    m_backend->Bool(&separate);
    m_backend->EndElement("Separate");
    if (owned)
        return separate ? kPtrDataByID : kPtrInline;
    if (separate)
        return kPtrDataByID;
    return (m_state.flags & kReadingGeneric) ? kPtrInline : kPtrByID;
}

bool ObjectSerializer::ObjectPtrProperty(Object** value, const PropertyDescriptor* descriptor) {
    if (!ShouldSerialize(descriptor) || !BeginProperty(descriptor))
        return false;
    const bool reading = IsReading();
    m_backend->BeginElement("Value");
    Object* target = nullptr;
    const ClassDescriptor* targetClass = nullptr;
    ObjectID id = 0;
    if (!reading) {
        target = (m_state.flags & kForceNull) ? nullptr : *value;
        if (target) {
            targetClass = target->GetClassDescriptor();
            id = PersistentIDOf(target, (m_mode == 0 || m_mode == 3) && !targetClass->HasFlag(ClassDescriptor::kNoIdentity));
        }
    }
    int32_t status = PointerStatus(target, targetClass, descriptor);
    if (reading && status == kPtrNull)
        *value = nullptr;
    m_state.lastPointerStatus = status;
    if (status == kPtrInline || status == 4) {
        m_state.nestedFlags |= 1;
        Object* object = reading ? *value : target;
        InlineObject(&object, descriptor, false);
        if (reading)
            *value = object;
    } else if (status == kPtrDataByID || status == kPtrByID || status == 5 || (status == kPtrNull && m_mode == 1)) {
        if (m_mode == 1) {
            uint32_t classID = targetClass ? targetClass->classID : 0;
            m_backend->BeginElement("ClassID");
            m_backend->U32(&classID);
            m_backend->EndElement("ClassID");
        }
        m_backend->BeginElement("Value");
        m_backend->U32(&id);
        m_backend->EndElement("Value");
        id = ReadIDFixup(id);
        if (IsTransient(id) && (m_mode == 0 || m_mode == 3))
            id = 0;
        m_lastObjectID = id;
        if (reading && id != 0)
            ++m_objectsNamed;
        if (reading && (m_mode == 1 || m_mode == 2 || id == 0)) {
            ObjectManager* objects = ObjectManager::Get();
            *value = (id && objects) ? objects->FindObject(id) : nullptr;
        } else if ((m_mode == 0 || m_mode == 3) && id != 0 && !Failed() &&
                   !(m_filter && m_filter->ShouldSkipPointerLink(m_state, id))) {
            QueueLink(kLinkCheckedPointer, id, value, descriptor, descriptor->valueClassID, true);
        }
    } else if (status == kPtrNull) {
        m_lastObjectID = 0;
    } else if (reading) {
        // A status no writer produces.
        m_backend->SetFailed();
    }
    m_backend->EndElement("Value");
    EndProperty();
    return !Failed();
}

bool ObjectSerializer::BaseObjectPtrProperty(Object** value, const PropertyDescriptor* descriptor) {
    if (!ShouldSerialize(descriptor) || !BeginProperty(descriptor))
        return false;
    const bool reading = IsReading();
    const bool owned = (descriptor->flags & (PropertyDescriptor::kOwnsPointer | PropertyDescriptor::kOwnsReference)) != 0;
    m_backend->BeginElement("Value");
    Object* target = (m_state.flags & kForceNull) ? nullptr : *value;
    const int32_t status = BasePointerStatus(target, owned);
    ObjectID id = 0;
    if (status == kPtrNull) {
        if (reading)
            *value = nullptr;
        m_lastObjectID = 0;
    } else if (status == kPtrInline) {
        Object* object = reading ? *value : target;
        InlineObject(&object, descriptor, true);
        if (reading)
            *value = object;
    } else if (status == kPtrByID || status == kPtrDataByID) {
        if (!reading)
            id = PersistentIDOf(target, m_mode != 1);
        if (m_mode == 1) {
            uint32_t classID = target ? target->GetClassID() : 0;
            m_backend->BeginElement("ClassID");
            m_backend->U32(&classID);
            m_backend->EndElement("ClassID");
        }
        m_backend->BeginElement("Value");
        m_backend->U32(&id);
        m_backend->EndElement("Value");
        id = ReadIDFixup(id);
        if (IsTransient(id) && m_mode != 1)
            id = 0;
        m_lastObjectID = id;
        if (reading && id != 0) {
            ++m_objectsNamed;
            if (m_mode == 1 || m_mode == 2) {
                ObjectManager* objects = ObjectManager::Get();
                *value = objects ? objects->FindObject(id) : nullptr;
            } else if (!(m_filter && m_filter->ShouldSkipPointerLink(m_state, id))) {
                QueueLink(kLinkPointer, id, value, descriptor, descriptor->valueClassID, true);
            }
        }
    } else if (reading) {
        m_backend->SetFailed();
    }
    m_backend->EndElement("Value");
    EndProperty();
    return !Failed();
}

int32_t ObjectSerializer::BasePointerStatus(const Object* target, bool owned) {
    int32_t status = kPtrByID;
    if (m_state.version >= 6) {
        if (!IsReading())
            status = !target ? kPtrNull : (owned ? kPtrInline : kPtrByID);
        if (m_mode != 1) {
            uint8_t byte = uint8_t(status);
            m_backend->U8(&byte);
            status = byte;
        }
        return status;
    }
    bool valid = target != nullptr;
    m_backend->BeginElement("PtrIsValid");
    m_backend->Bool(&valid);
    m_backend->EndElement("PtrIsValid");
    // An inline object needs more than an id's worth of bytes.
    return !valid ? kPtrNull : (owned ? kPtrInline : (m_backend->NodeBytesLeft() < 13 ? kPtrByID : kPtrInline));
}

bool ObjectSerializer::PlaceholderLink(GenericObject* placeholder, const PropertyDescriptor* descriptor,
                                       uint32_t type) {
    if (!ShouldSerialize(descriptor) || !BeginProperty(descriptor))
        return false;
    const bool reading = IsReading();
    const bool pointer = type == kTypeObjectPtr || type == kTypeBaseObjectPtr;
    const bool owned = (descriptor->flags & (PropertyDescriptor::kOwnsPointer | PropertyDescriptor::kOwnsReference)) != 0;
    if (pointer)
        m_backend->BeginElement("Value");
    // A writer has no object to link to: the value goes out as null.
    int32_t status = kPtrByID;
    if (type == kTypeBaseObjectPtr) {
        status = BasePointerStatus(nullptr, owned);
    } else if (type == kTypeObjectPtr) {
        status = PointerStatus(nullptr, nullptr, descriptor);
    } else if (type == kTypeReference && m_state.version >= 7 && (m_mode == 0 || m_mode == 3)) {
        uint8_t byte = uint8_t(kPtrNull);
        m_backend->BeginElement("PtrStatus");
        m_backend->U8(&byte);
        m_backend->EndElement("PtrStatus");
        status = byte;
    }
    if (pointer)
        m_state.lastPointerStatus = status;
    if (reading) {
        placeholder->Type = pointer ? GenericObject::GenericPointer
                                    : (type == kTypeReference ? GenericObject::GenericReference
                                                              : GenericObject::GenericHandle);
        placeholder->PtrStatus = uint8_t(status & 7);
    }
    const bool inlineObject = (pointer || type == kTypeReference) && (status == kPtrInline || status == 4);
    // Handles and references always carry their id; pointers only by id (or null in mode 1).
    const bool carriesID = !pointer || status == kPtrDataByID || status == kPtrByID || status == 5 ||
                           (status == kPtrNull && m_mode == 1);
    if (inlineObject) {
        const SerializerObjectState saved = m_state;
        m_state.headerState = 1;
        Object* slot = placeholder;
        if (reading)
            ReadGenericObject(&slot, true, false);
        m_state = saved;
    } else if (carriesID) {
        if (m_mode == 1) {
            uint32_t classID = placeholder->ObjectClassID;
            m_backend->BeginElement("ClassID");
            m_backend->U32(&classID);
            m_backend->EndElement("ClassID");
            if (reading)
                placeholder->ObjectClassID = classID;
        }
        ObjectID id = 0;
        m_backend->BeginElement("Value");
        m_backend->U32(&id);
        m_backend->EndElement("Value");
        id = ReadIDFixup(id);
        if (IsTransient(id) && m_mode != 1)
            id = 0;
        m_lastObjectID = id;
        if (reading)
            placeholder->ObjectIDValue = id;
    } else if (status == kPtrNull) {
        m_lastObjectID = 0;
    } else if (reading) {
        m_backend->SetFailed();
    }
    if (pointer)
        m_backend->EndElement("Value");
    EndProperty();
    return !Failed();
}

bool ObjectSerializer::EmbeddedObjectProperty(Object* value, const PropertyDescriptor* descriptor) {
    // A value class has no virtual Serialize: its descriptor's function exchanges it.
    if (const ClassDescriptor* d = ClassManager::FindClass(descriptor->valueClassID); d && d->IsValueClass()) {
        if (!d->serialize) {
            m_backend->SetFailed();
            return false;
        }
        return EmbeddedValueProperty(value, descriptor, d->serialize);
    }
    if (!ShouldSerialize(descriptor) || !BeginProperty(descriptor))
        return false;
    m_backend->BeginElement("Value");
    const SerializerObjectState saved = m_state;
    m_state.headerState = 1;
    if (descriptor->flags & PropertyDescriptor::kNotFromBlock)
        m_state.flags &= uint8_t(~kFromLoadBlock);
    if (IsReading() && (descriptor->typeWord & PropertyDescriptor::kGenericValue)) {
        // A placeholder for an object of a class this program does not have.
        Object* placeholder = value;
        ReadGenericObject(&placeholder, true, false);
    } else if (IsReading()) {
        HeaderValues h;
        ObjectHeader(nullptr, &h);
        if (h.objectID && IsManaged(value))
            if (ObjectManager* objects = ObjectManager::Get())
                objects->RegisterID(static_cast<ManagedObject*>(value), h.objectID);
        if (!Failed())
            value->Serialize(this);
        if (h.objectID && IsManaged(value))
            if (HandleManager* handles = HandleManager::Get())
                handles->BindObjectByID(h.objectID, static_cast<ManagedObject*>(value));
    } else {
        value->Serialize(this);
    }
    m_state = saved;
    m_backend->EndElement("Value");
    EndProperty();
    return !Failed();
}

bool ObjectSerializer::EmbeddedValueProperty(void* value, const PropertyDescriptor* descriptor,
                                             ClassDescriptor::SerializeFunction serialize) {
    if (!serialize) {
        m_backend->SetFailed();
        return false;
    }
    if (!ShouldSerialize(descriptor) || !BeginProperty(descriptor))
        return false;
    m_backend->BeginElement("Value");
    const SerializerObjectState saved = m_state;
    m_state.headerState = 1;
    if (descriptor->flags & PropertyDescriptor::kNotFromBlock)
        m_state.flags &= uint8_t(~kFromLoadBlock);
    if (IsReading()) {
        HeaderValues h;
        ObjectHeader(nullptr, &h);
        // A stored element of another class is skipped with its node.
        if (!Failed() && (m_mode == 0 || m_mode == 3) && h.classID != descriptor->valueClassID)
            m_backend->SetFailed();
        if (!Failed()) {
            m_state.currentClass = ClassManager::FindClass(descriptor->valueClassID);
            m_state.currentClassID = descriptor->valueClassID;
            serialize(value, this);
        }
    } else {
        serialize(value, this);
    }
    m_state = saved;
    m_backend->EndElement("Value");
    EndProperty();
    return !Failed();
}

bool ObjectSerializer::EnumProperty(int32_t* value, const PropertyDescriptor* descriptor) {
    const EnumDescriptor* e = ClassManager::FindEnumInClass(m_state.currentClass, descriptor->valueClassID);
    if (!e)
        e = ClassManager::FindEnum(descriptor->valueClassID);
    if (!ShouldSerialize(descriptor) || !BeginProperty(descriptor))
        return false;
    const bool reading = IsReading();
    if (reading && m_state.version < 3) {
        uint32_t raw = 0;
        m_backend->BeginElement("Value");
        m_backend->NamedID(nullptr, &raw);
        m_backend->EndElement("Value");
        *value = int32_t(raw);
        EndProperty();
        return !Failed();
    }
    if (reading && m_state.version < 5 && descriptor->IsBitField()) {
        uint8_t raw = 0;
        m_backend->BeginElement("Value");
        m_backend->U8(&raw);
        m_backend->EndElement("Value");
        *value = raw;
        EndProperty();
        return !Failed();
    }
    uint32_t number = 0xFFFFFFFFu;
    uint32_t nameID = 0xFFFFFFFFu;
    const char* name = nullptr;
    if (!reading && e) {
        for (uint32_t i = 0; i < e->valueCount; ++i)
            if (e->values[i].value == *value) {
                number = uint32_t(e->values[i].value);
                nameID = e->values[i].nameID;
                name = e->values[i].name;
                break;
            }
    } else if (!reading) {
        number = uint32_t(*value);
    }
    m_backend->BeginElement("EnumValue");
    m_backend->U32(&number);
    m_backend->EndElement("EnumValue");
    if (m_mode == 0) {
        m_backend->BeginElement("EnumName");
        m_backend->NamedID(name, &nameID);
        m_backend->EndElement("EnumName");
    }
    if (reading && !Failed()) {
        int32_t result = int32_t(number);
        if (e) {
            bool found = false;
            if (m_mode == 0)
                for (uint32_t i = 0; i < e->valueCount && !found; ++i)
                    if (e->values[i].nameID == nameID) {
                        result = e->values[i].value;
                        found = true;
                    }
            for (uint32_t i = 0; i < e->valueCount && !found; ++i)
                found = e->values[i].value == int32_t(number);
            if (!found)
                result = e->valueCount ? e->values[0].value : 0;
        }
        *value = result;
    }
    EndProperty();
    return !Failed();
}

bool ObjectSerializer::Property(void* value, const PropertyDescriptor* descriptor, bool isElement) {
    const uint32_t type = isElement ? descriptor->GetElementTypeField() : descriptor->GetType();
    bool done = false;
    // A placeholder stands where the pointer, reference or handle would be.
    const bool placeholder = descriptor->GetTypeInfo().IsGenericObjectValue();
    switch (type) {
    case kTypeBool: done = BoolProperty(static_cast<bool*>(value), descriptor); break;
    case kTypeChar: done = CharProperty(static_cast<char*>(value), descriptor); break;
    case kTypeS8: done = S8Property(static_cast<int8_t*>(value), descriptor); break;
    case kTypeU8: done = U8Property(static_cast<uint8_t*>(value), descriptor); break;
    case kTypeS16: done = S16Property(static_cast<int16_t*>(value), descriptor); break;
    case kTypeU16: done = U16Property(static_cast<uint16_t*>(value), descriptor); break;
    case kTypeS32: done = S32Property(static_cast<int32_t*>(value), descriptor); break;
    case kTypeU32: done = U32Property(static_cast<uint32_t*>(value), descriptor); break;
    case kTypeS64: done = S64Property(static_cast<int64_t*>(value), descriptor); break;
    case kTypeU64: done = U64Property(static_cast<uint64_t*>(value), descriptor); break;
    case kTypeFloat: done = FloatProperty(static_cast<float*>(value), descriptor); break;
    case kTypeVector2:
    case kTypeVector3:
    case kTypeVector4:
    case kTypeQuaternion:
    case kTypeMatrix33:
    case kTypeMatrix44: done = Scalar(type, value, descriptor); break;
    case kTypeObjectID: done = ObjectIDProperty(static_cast<ObjectID*>(value), descriptor); break;
    case kTypeObject:
    case kTypeBaseObject: done = EmbeddedObjectProperty(static_cast<Object*>(value), descriptor); break;
    case kTypeObjectPtr:
        done = placeholder ? PlaceholderLink(static_cast<GenericObject*>(value), descriptor, type)
                           : ObjectPtrProperty(static_cast<Object**>(value), descriptor);
        break;
    case kTypeBaseObjectPtr:
        done = placeholder ? PlaceholderLink(static_cast<GenericObject*>(value), descriptor, type)
                           : BaseObjectPtrProperty(static_cast<Object**>(value), descriptor);
        break;
    case kTypeEnum: done = EnumProperty(static_cast<int32_t*>(value), descriptor); break;
    case kTypeString: done = StringProperty(static_cast<::String*>(value), descriptor); break;
    case kTypeLString: done = LStringProperty(static_cast<::LString*>(value), descriptor); break;
    case kTypeReference:
        done = placeholder ? PlaceholderLink(static_cast<GenericObject*>(value), descriptor, type)
                           : ReferenceProperty(static_cast<Reference*>(value), descriptor);
        break;
    case kTypeStaticArray:
        if (!isElement) {
            // The caller opened the node; the array's own operations open none.
            done = StaticArrayMember(value, descriptor);
            return done;
        }
        break;
    case kTypeBigArray:
    case kTypeSmallArray:
        if (!isElement) {
            done = ArrayMember(value, descriptor);
            return done;
        }
        break;
    default:
        done = placeholder ? PlaceholderLink(static_cast<GenericObject*>(value), descriptor, type)
                           : HandleProperty(static_cast<Handle*>(value), descriptor);
        break;
    }
    if (m_mode == 0 && !isElement) {
        m_state.flags &= uint8_t(~kInArrayValues);
        m_backend->EndNode("Property");
    }
    return done;
}

// Largest value a member without its own bytes is exchanged through.
constexpr size_t kTemporaryBytes = 128;

bool ObjectSerializer::UsesTemporary(const PropertyDescriptor* descriptor) {
    const uint32_t type = descriptor->GetType();
    if (!descriptor->IsBitField() && !(descriptor->flags & PropertyDescriptor::kNoStorage))
        return false;
    // Objects and arrays need storage of their own.
    if (PropertyTypeTable::IsArrayKind(type) || type == kTypeObject || type == kTypeBaseObject)
        return false;
    if (descriptor->IsBitField())
        return type <= kTypeU64 || type == kTypeEnum;
    const int32_t size = PlainTypeInfo(descriptor).GetSize();
    return size > 0 && size_t(size) <= kTemporaryBytes;
}

PropertyTypeInfo ObjectSerializer::PlainTypeInfo(const PropertyDescriptor* descriptor) {
    return {descriptor->valueClassID, PropertyDescriptor::MakeTypeWord(descriptor->GetType())};
}

void ObjectSerializer::StoreBitField(const PropertyDescriptor* descriptor, const void* value, void* object) {
    char* address = static_cast<char*>(object) + descriptor->GetByteOffset();
    const uint32_t unit = descriptor->GetBitFieldUnit();
    const uint32_t width = descriptor->GetBitFieldWidth();
    const uint32_t bit = descriptor->GetBitIndex();
    if (width == 0 || bit >= unit * 8u)
        return;
    const uint64_t mask = width >= 64 ? ~uint64_t(0) : ((uint64_t(1) << width) - 1);
    uint64_t word = 0, bits = 0;
    std::memcpy(&word, address, unit);
    std::memcpy(&bits, value, unit);
    word = (word & ~(mask << bit)) | ((bits & mask) << bit);
    std::memcpy(address, &word, unit);
}

void ObjectSerializer::SetThroughAccessor(const PropertyDescriptor* descriptor, const void* value, void* object) {
    if (!(descriptor->flags & PropertyDescriptor::kNoStorage))
        return;
    PropertyAccessor accessor(object, descriptor);
    accessor.SetValue(value, PropertyAccessor::kWhole, true);
}

bool ObjectSerializer::TemporaryMember(void* object, const PropertyDescriptor* descriptor) {
    // Bit-fields go through an 8-byte word, members without storage through a
    // value of their type that their getter fills and their setter takes.
    const PropertyTypeInfo plain = PlainTypeInfo(descriptor);
    alignas(16) uint8_t value[kTemporaryBytes] = {};
    plain.ConstructValue(value);
    uint32_t start[2] = {0, 0};
    if (ObjectLinkQueue* queue = ObjectLinkQueue::Get())
        queue->GetRequestCounts(&start[0], &start[1]);
    PropertyAccessor accessor(object, descriptor);
    if (!IsReading())
        accessor.GetValue(value, PropertyAccessor::kWhole, true);
    PropertyDescriptor asPlain = *descriptor;
    asPlain.flags &= ~PropertyDescriptor::kNoStorage;
    const uint8_t inValues = m_state.flags & kInArrayValues;
    bool done = false;
    if (inValues) {
        // The node is open already (a stored property found by id).
        done = Property(value, &asPlain, false);
    } else {
        switch (descriptor->GetType()) {
        case kTypeEnum: done = EnumProperty(reinterpret_cast<int32_t*>(value), &asPlain); break;
        case kTypeReference: done = ReferenceProperty(reinterpret_cast<Reference*>(value), &asPlain); break;
        case kTypeHandle:
        case kTypeSloppyHandle: done = HandleProperty(reinterpret_cast<Handle*>(value), &asPlain); break;
        case kTypeObjectID: done = ObjectIDProperty(reinterpret_cast<ObjectID*>(value), &asPlain); break;
        case kTypeObjectPtr: done = ObjectPtrProperty(reinterpret_cast<Object**>(value), &asPlain); break;
        case kTypeBaseObjectPtr: done = BaseObjectPtrProperty(reinterpret_cast<Object**>(value), &asPlain); break;
        default: done = Scalar(descriptor->GetType(), static_cast<void*>(value), &asPlain); break;
        }
    }
    if (IsReading() && done && !Failed()) {
        if (descriptor->IsBitField() && !(descriptor->flags & PropertyDescriptor::kNoStorage))
            StoreBitField(descriptor, value, object);
        else if (descriptor->flags & PropertyDescriptor::kNoStorage)
            SetThroughAccessor(descriptor, value, object);
    }
    // A link still waiting on the temporary would later write through a dead
    // address; handles and references bind by id without it.
    DetachPendingLinks(value, sizeof(value), start);
    plain.DestroyValue(value);
    return done;
}

bool ObjectSerializer::MemberProperty(void* object, const PropertyDescriptor* descriptor) {
    void* address = descriptor->GetRawAddress(object);
    const uint32_t type = descriptor->GetType();
    if (object && UsesTemporary(descriptor)) {
        const uint8_t inValues = m_state.flags & kInArrayValues;
        m_state.flags &= uint8_t(~kInArrayValues);
        const bool done = TemporaryMember(object, descriptor);
        m_state.flags |= inValues;
        return done;
    }
    if (!address || descriptor->IsBitField())
        return false;
    if (IsDynamicArray(type))
        return ArrayMember(address, descriptor);
    if (type == kTypeStaticArray)
        return StaticArrayMember(address, descriptor);
    const uint8_t inValues = m_state.flags & kInArrayValues;
    m_state.flags &= uint8_t(~kInArrayValues);
    bool done = false;
    switch (type) {
    case kTypeStaticArray:
    case kTypeBigArray:
    case kTypeSmallArray: break;
    default: {
        // Each typed operation opens and closes its own node here.
        const PropertyDescriptor* d = descriptor;
        switch (type) {
        case kTypeObject:
        case kTypeBaseObject: done = EmbeddedObjectProperty(static_cast<Object*>(address), d); break;
        case kTypeObjectPtr: done = ObjectPtrProperty(static_cast<Object**>(address), d); break;
        case kTypeBaseObjectPtr: done = BaseObjectPtrProperty(static_cast<Object**>(address), d); break;
        case kTypeEnum: done = EnumProperty(static_cast<int32_t*>(address), d); break;
        case kTypeReference: done = ReferenceProperty(static_cast<Reference*>(address), d); break;
        case kTypeHandle:
        case kTypeSloppyHandle: done = HandleProperty(static_cast<Handle*>(address), d); break;
        case kTypeObjectID: done = ObjectIDProperty(static_cast<ObjectID*>(address), d); break;
        default: done = Scalar(type, address, d); break;
        }
    }
    }
    m_state.flags |= inValues;
    return done;
}

bool ObjectSerializer::AreTypesIdentical(PropertyTypeInfo stored, PropertyTypeInfo declared) {
    const uint32_t a = TypeOf(stored.typeWord);
    const uint32_t b = TypeOf(declared.typeWord);
    const bool objectPair = (a == kTypeObject || a == kTypeBaseObject) && (b == kTypeObject || b == kTypeBaseObject);
    if (a != b && !objectPair)
        return false;
    if (PropertyTypeTable::IsArrayKind(a) != PropertyTypeTable::IsArrayKind(b))
        return false;
    if (PropertyTypeTable::IsArrayKind(a))
        return ((stored.typeWord ^ declared.typeWord) & (0x7FFFu | (0x3Fu << 23))) == 0 &&
               stored.valueClassID == declared.valueClassID;
    return stored.valueClassID == declared.valueClassID;
}

bool ObjectSerializer::AreTypesConvertible(PropertyTypeInfo stored, PropertyTypeInfo declared) {
    if (stored.typeWord == declared.typeWord && stored.valueClassID == declared.valueClassID)
        return true;
    uint32_t a = TypeOf(stored.typeWord);
    uint32_t b = TypeOf(declared.typeWord);
    if (PropertyTypeTable::IsArrayKind(a) != PropertyTypeTable::IsArrayKind(b))
        return false;
    if (PropertyTypeTable::IsArrayKind(a)) {
        a = (stored.typeWord >> PropertyDescriptor::kElementShift) & 0x3F;
        b = (declared.typeWord >> PropertyDescriptor::kElementShift) & 0x3F;
    }
    if (PropertyConversion::IsConvertible(a, b)) {
        if (!PropertyTypeTable::IsObjectKind(a))
            return true;
        const ClassDescriptor* from = ClassManager::FindClass(stored.valueClassID);
        const ClassDescriptor* to = ClassManager::FindClass(declared.valueClassID);
        if (from && to && from->IsKindOf(to))
            return true;
        return stored.valueClassID == ClassDescriptor::kObjectID && declared.valueClassID == ManagedObject::kClassID;
    }
    return a == kTypeEnum && b == kTypeEnum && stored.valueClassID == declared.valueClassID;
}

PropertyTypeInfo ObjectSerializer::AdaptTypeInfo(PropertyTypeInfo stored, ClassID declaredClassID,
                                                 uint32_t declaredTypeWord) {
    const auto isPointer = [](uint32_t code) { return code == kTypeObjectPtr || code == kTypeBaseObjectPtr; };
    const uint32_t a = TypeOf(stored.typeWord);
    const uint32_t b = TypeOf(declaredTypeWord);
    constexpr uint32_t kTypeBits = 0x3Fu << PropertyDescriptor::kTypeShift;
    constexpr uint32_t kElementBits = 0x3Fu << PropertyDescriptor::kElementShift;
    if (isPointer(a) && isPointer(b)) {
        stored.typeWord = (stored.typeWord & ~kTypeBits) | (declaredTypeWord & kTypeBits);
        stored.valueClassID = declaredClassID;
    } else if (PropertyTypeTable::IsArrayKind(a) && PropertyTypeTable::IsArrayKind(b) &&
               !(stored.typeWord & PropertyDescriptor::kBitFieldBit) &&
               isPointer((stored.typeWord & kElementBits) >> PropertyDescriptor::kElementShift) &&
               isPointer((declaredTypeWord & kElementBits) >> PropertyDescriptor::kElementShift)) {
        stored.typeWord = (stored.typeWord & ~kElementBits) | (declaredTypeWord & kElementBits);
        stored.valueClassID = declaredClassID;
    }
    return stored;
}

bool ObjectSerializer::SkipStoredProperty(PropertyTypeInfo storedType) {
    if (m_state.version < 12 && TypeOf(storedType.typeWord) == kTypeString) {
        ::String dropped;
        m_backend->BeginElement("Value");
        m_backend->String(&dropped);
        m_backend->EndElement("Value");
    }
    m_backend->SkipNode();
    return false;
}

void* ObjectSerializer::InlinedMemberObject(const PropertyDescriptor* outer, void* object,
                                            const ClassDescriptor** memberClass) {
    const uint32_t type = outer->GetType();
    // An array holds no one object to take the property; a member without
    // storage or an unset pointer holds none either.
    if (!object || PropertyTypeTable::IsArrayKind(type) || outer->IsBitField())
        return nullptr;
    void* address = outer->GetRawAddress(object);
    const ClassDescriptor* valueClass = ClassManager::FindClass(outer->valueClassID);
    if (!address || !valueClass)
        return nullptr;
    if (type == kTypeObjectPtr || type == kTypeBaseObjectPtr) {
        Object* target = *static_cast<Object**>(address);
        // The property's offset is only valid in an object of its class.
        if (!target || valueClass->IsValueClass() || !target->IsKindOf(valueClass))
            return nullptr;
        *memberClass = target->GetClassDescriptor();
        return target;
    }
    if (type != kTypeObject && type != kTypeBaseObject)
        return nullptr;
    *memberClass = valueClass;
    return address;
}

bool ObjectSerializer::ReadStoredProperty(uint32_t storedID, PropertyTypeInfo storedType) {
    const ClassDescriptor* d = m_state.currentClass ? m_state.currentClass : ClassManager::FindClass(m_state.currentClassID);
    if (m_state.flags & kReadingGeneric)
        return ReadFoundProperty(nullptr, storedID, storedType);
    if (const PropertyDescriptor* found = FindDeclared(d, storedID))
        return ReadFoundProperty(found, storedID, storedType);
    // A member that moved into a member object (a class split in two, a value
    // class gathering members) is read there, as that object's own property.
    ClassDescriptor::InlinedMatch match{};
    const ClassDescriptor* memberClass = nullptr;
    void* member = (d && d->FindInlinedProperty(storedID, &match))
                       ? InlinedMemberObject(match.outer, m_state.currentObject, &memberClass)
                       : nullptr;
    if (!member)
        return ReadFoundProperty(nullptr, storedID, storedType);
    const SerializerObjectState saved = m_state;
    m_state.currentObject = member;
    m_state.currentClass = memberClass;
    m_state.currentClassID = memberClass->classID;
    m_state.currentObjectID = 0;
    const bool done = ReadFoundProperty(match.inner, storedID, storedType);
    m_state = saved;
    return done;
}

bool ObjectSerializer::ReadFoundProperty(const PropertyDescriptor* found, uint32_t storedID,
                                         PropertyTypeInfo storedType) {
    const bool notSerialized = found && !(found->flags & PropertyDescriptor::kSaved);
    m_state.currentProperty = found;
    if (m_filter && m_filter->ShouldFilterProperties(m_state))
        return SkipStoredProperty(storedType);
    uint8_t header = 0;
    PropertyHeaderFlags(&header);
    if ((header & kHeaderSkipOnRead) || notSerialized || Failed())
        return SkipStoredProperty(storedType);
    if (!found || !AreTypesIdentical(storedType, found->GetTypeInfo())) {
        if (found && !CurrentGeneric() && ConvertIntoMember(found, storedType))
            return true;
        // Kept as a "DeprecatedProperty" of a generic object; an ordinary object
        // has no list to keep it in and drops it.
        return KeepAsDeprecated(storedID, storedType);
    }
    if (m_state.currentObject && UsesTemporary(found)) {
        const SerializerObjectState saved = m_state;
        m_state.flags |= kInArrayValues;
        PropertyDescriptor asStored = *found;
        asStored.flags |= PropertyDescriptor::kSaved;
        const bool done = TemporaryMember(m_state.currentObject, &asStored);
        m_state = saved;
        return done;
    }
    void* address = found->GetRawAddress(m_state.currentObject);
    if (!address || found->IsBitField() || !m_state.currentObject)
        return SkipStoredProperty(storedType);
    const SerializerObjectState saved = m_state;
    m_state.flags |= kInArrayValues;
    PropertyDescriptor asStored = *found;
    asStored.flags |= PropertyDescriptor::kSaved;
    const bool done = Property(address, &asStored, false);
    m_state = saved;
    return done;
}

void ObjectSerializer::ArraySizeAndValues(uint32_t* count) {
    m_backend->BeginElement("Size");
    m_backend->U32(count);
    m_backend->EndElement("Size");
    m_backend->BeginElement("Values");
    m_state.flags |= kInArrayValues;
}

bool ObjectSerializer::PlainOldDataBlock(void* data, uint32_t scalarSize, uint32_t components, uint32_t count) {
    if (!(m_state.flags & kInArrayValues))
        return true;
    m_backend->BeginElement("PlainOldDataBlock");
    m_backend->RawValues(data, scalarSize, components, count);
    m_backend->EndElement("PlainOldDataBlock");
    return true;
}

void ObjectSerializer::DropElement(const PropertyDescriptor* descriptor) {
    PropertyTypeInfo info = descriptor->GetTypeInfo();
    info.typeWord = (info.typeWord & ~(0x3Fu << 16)) | (kTypeBigArray << 16);
    BigArray<uint8_t> temporary;
    PropertyArrayAccessor scratch(ArrayRef{&temporary, false}, info, true);
    if (scratch.Append() < 0) {
        m_backend->SetFailed();
        return;
    }
    Property(scratch.ElementAddress(0), descriptor, true);
    scratch.Clear();
}

bool ObjectSerializer::HoldsInlineObjects(PropertyTypeInfo type) {
    const uint32_t code = type.GetType();
    const uint32_t element = type.GetElementType();
    return (code == kTypeBigArray || code == kTypeSmallArray) && !type.IsBitField() &&
           (element == kTypeObject || element == kTypeBaseObject);
}

bool ObjectSerializer::HoldsObjectElements(PropertyTypeInfo type) {
    const uint32_t element = type.GetElementType();
    return PropertyTypeTable::IsArrayKind(type.GetType()) && !type.IsBitField() &&
           (element == kTypeObject || element == kTypeBaseObject || element == kTypeObjectPtr ||
            element == kTypeBaseObjectPtr);
}

bool ObjectSerializer::SkippedInMode3(const PropertyArrayAccessor& accessor, const PropertyDescriptor* descriptor,
                                      uint32_t index) {
    // Objects of tool classes stay out of mode 3 arrays; the written count leaves them out too.
    const uint32_t element = descriptor->GetElementTypeField();
    if (descriptor->GetTypeInfo().IsGeneric())
        return false;
    const Object* object = nullptr;
    if (element == kTypeObjectPtr || element == kTypeBaseObjectPtr)
        object = *static_cast<Object* const*>(accessor.ElementAddress(index));
    else if (element == kTypeReference)
        // Resolved as the reference resolves, loading nothing: an unresolved one is written.
        object = static_cast<const Reference*>(accessor.ElementAddress(index))->Get();
    return object && object->GetClassDescriptor()->HasFlag(ClassDescriptor::kToolClass);
}

bool ObjectSerializer::BeginArray(ArrayRef array, uint32_t* count, const PropertyDescriptor* descriptor) {
    // With flags bit 0 set the caller has opened the node already.
    if (!ShouldSerialize(descriptor) || !BeginProperty(descriptor))
        return false;
    if (m_state.version < 4) {
        ArraySizeAndValues(count);
        return !Failed();
    }
    if (!IsReading()) {
        if (m_mode == 0) {
            uint8_t code = 1;
            m_backend->BeginElement("ContentCode");
            m_backend->U8(&code);
            m_backend->EndElement("ContentCode");
        }
        uint32_t written = *count;
        if (m_mode == 3) {
            PropertyArrayAccessor accessor(array, descriptor->GetTypeInfo(), descriptor->OwnsObjects());
            for (uint32_t i = 0; i < *count && i < accessor.Count(); ++i)
                if (SkippedInMode3(accessor, descriptor, i))
                    --written;
        }
        ArraySizeAndValues(&written);
        return !Failed();
    }
    m_state.flags &= uint8_t(~kCompactArray);
    m_state.flags |= kInArrayValues;
    PropertyArrayAccessor accessor(array, descriptor->GetTypeInfo(), descriptor->OwnsObjects());
    uint32_t requests = 0, lateLinks = 0;
    if (ObjectLinkQueue* queue = ObjectLinkQueue::Get())
        queue->GetRequestCounts(&requests, &lateLinks);
    m_state.linkContext[0] = requests;
    m_state.linkContext[1] = lateLinks;
    accessor.context = requests;
    for (;;) {
        if (Failed())
            break;
        uint8_t code = 1;
        if (m_mode == 0) {
            if (m_backend->IsNodeEnd()) {
                code = 0;
            } else {
                m_backend->BeginElement("ContentCode");
                m_backend->U8(&code);
                m_backend->EndElement("ContentCode");
            }
        }
        if (code == 1) {
            ArraySizeAndValues(count);
            return !Failed();
        }
        if (code == 0)
            break;
        if (code > 4)
            continue;
        uint32_t n = 0;
        const char* countName = code == 2 ? "NbModifiedMembers" : (code == 3 ? "NbAdditionalMembers" : "NbDeletedMembers");
        m_backend->BeginElement(countName);
        m_backend->U32(&n);
        m_backend->EndElement(countName);
        if (code == 2) {
            SmallArray<uint32_t> matched;
            for (uint32_t i = 0; i < n && !Failed(); ++i) {
                uint32_t father = 0;
                m_backend->BeginElement("ModifiedMemberFather");
                m_backend->U32(&father);
                m_backend->EndElement("ModifiedMemberFather");
                int32_t index = -1;
                for (uint32_t start = 0;;) {
                    index = accessor.FindByFatherID(father, start);
                    if (index < 0)
                        break;
                    bool used = false;
                    for (uint32_t m : matched)
                        used = used || m == uint32_t(index);
                    if (!used)
                        break;
                    start = uint32_t(index) + 1;
                }
                if (index >= 0) {
                    matched.PushBack(uint32_t(index));
                    m_lastMemberFather = father;
                    Property(accessor.ElementAddress(uint32_t(index)), descriptor, true);
                } else {
                    DropElement(descriptor);
                }
            }
        } else if (code == 3) {
            for (uint32_t i = 0; i < n && !Failed(); ++i) {
                uint32_t original = 0;
                m_backend->BeginElement("OriginalIndex");
                m_backend->U32(&original);
                m_backend->EndElement("OriginalIndex");
                const int32_t at = accessor.InsertAt(original);
                if (at < 0) {
                    m_backend->SetFailed();
                    break;
                }
                Property(accessor.ElementAddress(uint32_t(at)), descriptor, true);
            }
        } else {
            for (uint32_t i = 0; i < n && !Failed(); ++i) {
                uint32_t father = 0;
                m_backend->BeginElement("DeletedMember");
                m_backend->U32(&father);
                m_backend->EndElement("DeletedMember");
                const int32_t index = accessor.FindByFatherID(father, 0);
                if (index >= 0)
                    accessor.RemoveAt(uint32_t(index));
            }
        }
    }
    m_state.flags &= uint8_t(~kInArrayValues);
    EndProperty();
    return false;
}

void ObjectSerializer::EndArray() {
    m_state.flags &= uint8_t(~kInArrayValues);
    m_backend->EndElement("Values");
    m_state.flags &= uint8_t(~kForceNull);
    if (m_mode != 0)
        return;
    m_backend->EndNode("Property");
}

bool ObjectSerializer::BeginStaticArray(uint32_t* count, const PropertyDescriptor* descriptor) {
    if (!ShouldSerialize(descriptor) || !BeginProperty(descriptor))
        return false;
    if (m_mode != 3) {
        m_backend->BeginElement("Size");
        m_backend->U32(count);
        m_backend->EndElement("Size");
    }
    m_backend->BeginElement("Values");
    m_state.flags |= kInArrayValues;
    return !Failed();
}

void ObjectSerializer::EndStaticArray() {
    m_state.flags &= uint8_t(~kInArrayValues);
    m_backend->EndElement("Values");
    m_state.flags &= uint8_t(~kForceNull);
    if (m_mode == 0)
        m_backend->EndNode("Property");
}

bool ObjectSerializer::ArrayMember(void* address, const PropertyDescriptor* descriptor) {
    const PropertyTypeInfo info = descriptor->GetTypeInfo();
    const ArrayRef array{address, descriptor->GetType() == kTypeSmallArray};
    PropertyArrayAccessor accessor(array, info, descriptor->OwnsObjects());
    if (accessor.GetElementSize() == 0)
        return false;
    uint32_t count = accessor.Count();
    if (!BeginArray(array, &count, descriptor))
        return false;
    if (IsReading())
        TakeLoadBlockStorage(accessor, array, count, descriptor);
    if (IsReading() && !accessor.Resize(count)) {
        m_backend->SetFailed();
        count = 0;
    }
    m_state.flags &= uint8_t(~kCompactArray);
    const uint8_t placeholders = info.IsGenericObjectValue() ? kPlaceholders : 0;
    const bool hadPlaceholders = (m_state.flags & kPlaceholders) != 0;
    m_state.flags |= placeholders;
    for (uint32_t i = 0; i < count && !Failed(); ++i)
        if (IsReading() || m_mode != 3 || !SkippedInMode3(accessor, descriptor, i))
            Property(accessor.ElementAddress(i), descriptor, true);
    if (!hadPlaceholders)
        m_state.flags &= uint8_t(~kPlaceholders);
    if (IsReading() && (m_state.flags & kCompactArray)) {
        // Only the created objects stay.
        for (uint32_t i = accessor.Count(); i-- > 0;)
            if (*static_cast<void**>(accessor.ElementAddress(i)) == nullptr)
                accessor.RemoveAt(i);
        m_state.flags &= uint8_t(~kCompactArray);
    }
    EndArray();
    return !Failed();
}

void ObjectSerializer::TakeLoadBlockStorage(PropertyArrayAccessor& accessor, ArrayRef array, uint32_t count,
                                            const PropertyDescriptor* descriptor) {
    if (!m_state.loadBlockAllocator || !(m_state.flags & kFromLoadBlock) || count == 0 ||
        (descriptor->flags & PropertyDescriptor::kNotFromBlock))
        return;
    // Plain elements only: the block is never freed piecewise and owns nothing.
    const uint32_t element = descriptor->GetElementTypeField();
    if (element > kTypeObjectID || element == kTypeString || element == kTypeLString || element == kTypeHandle ||
        element == kTypeSloppyHandle || PropertyTypeTable::kNativeAlignments[element] <= 0)
        return;
    const uint64_t bytes = uint64_t(count) * accessor.GetElementSize();
    if (bytes == 0 || bytes > 0xFFFFFFFFu)
        return;
    uint32_t alignment = 1;
    while (alignment < uint32_t(PropertyTypeTable::kNativeAlignments[element]) && alignment < 16)
        alignment <<= 1;
    accessor.Resize(0);
    void* block = m_state.loadBlockAllocator->AllocateClass(alignment, uint32_t(bytes));
    if (!block)
        return;
    if (array.small)
        static_cast<SmallArray<uint8_t>*>(array.array)->SetStorage(block, 0, count, false, true);
    else
        static_cast<BigArray<uint8_t>*>(array.array)->SetStorage(block, 0, count, false, true);
}

bool ObjectSerializer::StaticArrayMember(void* address, const PropertyDescriptor* descriptor) {
    const int32_t size = descriptor->GetTypeInfo().GetSize(true);
    const uint32_t stride = size > 0 ? uint32_t(size) : 0;
    const uint32_t declared = descriptor->GetStaticCount();
    if (stride == 0)
        return false;
    uint32_t count = declared;
    if (!BeginStaticArray(&count, descriptor))
        return false;
    // More stored elements than declared: the rest is skipped with the node.
    if (count > declared)
        count = declared;
    const bool hadPlaceholders = (m_state.flags & kPlaceholders) != 0;
    if (descriptor->GetTypeInfo().IsGenericObjectValue())
        m_state.flags |= kPlaceholders;
    for (uint32_t i = 0; i < count && !Failed(); ++i)
        Property(static_cast<char*>(address) + size_t(i) * stride, descriptor, true);
    if (!hadPlaceholders)
        m_state.flags &= uint8_t(~kPlaceholders);
    m_state.flags &= uint8_t(~kInArrayValues);
    m_backend->EndElement("Values");
    if (m_mode == 0)
        m_backend->EndNode("Property");
    return !Failed();
}

namespace {

// Largest single value (or array element) a stored value is converted through.
constexpr size_t kConversionBytes = 16;

bool IsPointerKind(uint32_t code) { return code == kTypeObjectPtr || code == kTypeBaseObjectPtr; }
bool IsHandleKind(uint32_t code) { return code == kTypeHandle || code == kTypeSloppyHandle; }

// A stored reference read only to be converted into another kind lets go of its
// binding. When it held the object's last one the object was alive and unbound
// before the read (or was just read inline): it stays so, named by the member,
// instead of being released under it.
void DropConvertedBinding(Reference* reference) {
    HandleContainer* container = reference->GetContainer();
    if (container == HandleValue::NullContainer() || !container->ReadRaw() || container->GetBindingCount() != 1)
        return;
    container->state.fetch_sub(1, std::memory_order_acq_rel);
    new (reference) Reference();
}

bool FitsConversion(PropertyTypeInfo info) {
    const int32_t size = info.GetSize();
    return size > 0 && size_t(size) <= kConversionBytes;
}

void LinkContext(uint32_t start[2]) {
    start[0] = start[1] = 0;
    if (ObjectLinkQueue* queue = ObjectLinkQueue::Get())
        queue->GetRequestCounts(&start[0], &start[1]);
}

} // namespace

void ObjectSerializer::DetachPendingLinks(const void* begin, size_t bytes, const uint32_t start[2]) {
    if (ObjectLinkQueue* queue = ObjectLinkQueue::Get())
        queue->RetargetRequests(start, begin, bytes, nullptr);
}

void ObjectSerializer::MovePendingLinks(const void* from, size_t bytes, const void* to, const uint32_t start[2]) {
    if (ObjectLinkQueue* queue = ObjectLinkQueue::Get())
        queue->RetargetRequests(start, from, bytes, const_cast<void*>(to));
}

void ObjectSerializer::RelinkConvertedValue(void* value, void* member, ObjectID storedID, PropertyTypeInfo declared,
                                            const PropertyDescriptor* descriptor, const uint32_t start[2]) {
    // Enums and numbers are whole after the value conversion (an enum of the same
    // code keeps its integer); only links can still be waiting on the temporary.
    const uint32_t to = declared.GetType();
    if (!IsPointerKind(to) && !IsHandleKind(to) && to != kTypeReference)
        return;
    ObjectLinkQueue* queue = ObjectLinkQueue::Get();
    HandleManager* handles = HandleManager::Get();
    LinkRequest* request = queue ? queue->FindRequestByTarget(start, value) : nullptr;
    const ObjectID requested = request ? request->objectID : 0;
    if (request) {
        // Handles and references are bound through the container of the id, so
        // the member must hold that container before the link is made.
        if (IsHandleKind(to)) {
            if (handles)
                static_cast<Handle*>(member)->Acquire(requested, nullptr);
            request->kind = kLinkHandle;
        } else if (to == kTypeReference) {
            if (handles)
                static_cast<Reference*>(member)->Acquire(requested, nullptr);
            request->kind = kLinkReference;
        } else {
            request->kind = to == kTypeBaseObjectPtr ? kLinkPointer : kLinkCheckedPointer;
        }
        request->target = member;
    } else if (storedID != 0) {
        // A stored handle or reference whose object is not loaded yet converts to
        // nothing; its id still says what the member names.
        if (IsHandleKind(to)) {
            auto* handle = static_cast<Handle*>(member);
            if (handle->IsNull() && handles)
                handle->Acquire(storedID, nullptr);
        } else if (to == kTypeReference) {
            auto* reference = static_cast<Reference*>(member);
            if (reference->IsNull() && handles)
                reference->Acquire(storedID, nullptr);
        } else if (!*static_cast<Object**>(member) && !(m_filter && m_filter->ShouldSkipPointerLink(m_state, storedID))) {
            QueueLink(to == kTypeBaseObjectPtr ? kLinkPointer : kLinkCheckedPointer, storedID, member, descriptor,
                      declared.valueClassID, true);
        }
    }
    if (to != kTypeReference)
        return;
    // A reference always asks for its object, so that it is loaded with the stream.
    const ObjectID id = request ? requested : static_cast<Reference*>(member)->GetObjectID();
    if (id != 0 && !(m_filter && m_filter->ShouldSkipReferenceLink(m_state, id)))
        QueueLink(kLinkReference, id, request ? member : nullptr, descriptor, declared.valueClassID, false);
}

bool ObjectSerializer::ConvertStoredValue(PropertyTypeInfo stored, void* source, PropertyTypeInfo declared,
                                          void* destination, const PropertyDescriptor* descriptor,
                                          const uint32_t start[2]) {
    const uint32_t from = stored.GetType();
    ObjectID storedID = 0;
    if (IsHandleKind(from))
        storedID = static_cast<Handle*>(source)->GetObjectID();
    else if (from == kTypeReference)
        storedID = static_cast<Reference*>(source)->GetObjectID();
    // The source stays as read: a pending link may target it until the relink.
    alignas(16) uint8_t value[kConversionBytes] = {};
    stored.ConstructValue(value);
    stored.CopyValue(source, value);
    if (!PropertyConversion::ConvertValue(from, declared.GetType(), value, declared)) {
        stored.DestroyValue(value);
        return false;
    }
    declared.CopyValue(value, destination);
    declared.DestroyValue(value);
    RelinkConvertedValue(source, destination, storedID, declared, descriptor, start);
    if (from == kTypeReference && declared.GetType() != kTypeReference)
        DropConvertedBinding(static_cast<Reference*>(source));
    return true;
}

bool ObjectSerializer::ConvertIntoMember(const PropertyDescriptor* declared, PropertyTypeInfo storedType) {
    void* object = m_state.currentObject;
    // A stored value marked generic stands for a class this program lacks.
    if (!object || storedType.IsGeneric() || !AreTypesConvertible(storedType, declared->GetTypeInfo()))
        return false;
    const uint32_t from = storedType.GetType();
    if (PropertyTypeTable::IsArrayKind(from))
        return ConvertArrayIntoMember(declared, storedType);
    const PropertyTypeInfo storedValue{storedType.valueClassID, PropertyDescriptor::MakeTypeWord(from)};
    const PropertyTypeInfo declaredValue = PlainTypeInfo(declared);
    if (!FitsConversion(storedValue) || !FitsConversion(declaredValue))
        return false;
    const bool viaTemporary = UsesTemporary(declared);
    void* address = viaTemporary ? nullptr : declared->GetRawAddress(object);
    if (!address && !viaTemporary)
        return false;
    uint32_t start[2];
    LinkContext(start);
    alignas(16) uint8_t read[kConversionBytes] = {};
    storedValue.ConstructValue(read);
    // An object stored inline refills the member's current one, as a matching read would.
    if (address && IsPointerKind(from) && IsPointerKind(declared->GetType()))
        *reinterpret_cast<Object**>(read) = *static_cast<Object**>(address);
    PropertyDescriptor asStored = *declared;
    asStored.flags |= PropertyDescriptor::kSaved;
    asStored.valueClassID = storedType.valueClassID;
    asStored.typeWord = storedType.typeWord;
    const SerializerObjectState saved = m_state;
    m_state.flags |= kInArrayValues;
    Property(read, &asStored, false);
    m_state = saved;
    if (!Failed()) {
        if (address) {
            ConvertStoredValue(storedValue, read, declaredValue, address, declared, start);
        } else {
            alignas(16) uint8_t value[kConversionBytes] = {};
            declaredValue.ConstructValue(value);
            if (ConvertStoredValue(storedValue, read, declaredValue, value, declared, start)) {
                if (declared->flags & PropertyDescriptor::kNoStorage)
                    SetThroughAccessor(declared, value, object);
                else
                    StoreBitField(declared, value, object);
            }
            // The setter took its own copy; handles and references still bind by id.
            DetachPendingLinks(value, sizeof(value), start);
            declaredValue.DestroyValue(value);
        }
    }
    DetachPendingLinks(read, sizeof(read), start);
    storedValue.DestroyValue(read);
    return true;
}

bool ObjectSerializer::ConvertArrayIntoMember(const PropertyDescriptor* declared, PropertyTypeInfo storedType) {
    const uint32_t declaredKind = declared->GetType();
    void* address = declared->GetRawAddress(m_state.currentObject);
    // Packed (bit-field) arrays and arrays without storage are not converted.
    if (!address || storedType.IsBitField() || declared->IsBitField() ||
        (declared->flags & PropertyDescriptor::kNoStorage) || declared->GetTypeInfo().IsGeneric())
        return false;
    const PropertyTypeInfo storedElement{storedType.valueClassID,
                                         PropertyDescriptor::MakeTypeWord(storedType.GetElementType())};
    const PropertyTypeInfo declaredElement{declared->valueClassID,
                                           PropertyDescriptor::MakeTypeWord(declared->GetElementTypeField())};
    if (!FitsConversion(storedElement) || !FitsConversion(declaredElement))
        return false;
    uint32_t start[2];
    LinkContext(start);
    // Whatever the stored kind, its elements land in a dynamic array of their own
    // type that owns nothing but its storage.
    const PropertyTypeInfo temporaryType{
        storedType.valueClassID, PropertyDescriptor::MakeTypeWord(kTypeBigArray, storedType.GetElementType())};
    BigArray<uint8_t> temporary;
    PropertyArrayAccessor elements(ArrayRef{&temporary, false}, temporaryType, false);
    PropertyDescriptor asStored = *declared;
    asStored.flags |= PropertyDescriptor::kSaved;
    asStored.valueClassID = storedType.valueClassID;
    const SerializerObjectState saved = m_state;
    m_state.flags |= kInArrayValues;
    // The temporary must not take storage from the load block: it is freed below.
    m_state.flags &= uint8_t(~kFromLoadBlock);
    bool whole = false;
    if (storedType.GetType() == kTypeStaticArray) {
        asStored.typeWord = storedType.typeWord;
        uint32_t count = storedType.GetStaticCount();
        whole = BeginStaticArray(&count, &asStored);
        if (whole) {
            // More stored elements than the stored type holds: the rest is skipped with the node.
            if (count > storedType.GetStaticCount())
                count = storedType.GetStaticCount();
            if (!elements.Resize(count))
                m_backend->SetFailed();
            for (uint32_t i = 0; i < count && !Failed(); ++i)
                Property(elements.ElementAddress(i), &asStored, true);
            m_state.flags &= uint8_t(~kInArrayValues);
            m_backend->EndElement("Values");
            if (m_mode == 0)
                m_backend->EndNode("Property");
        }
    } else {
        asStored.typeWord = temporaryType.typeWord;
        // False as well for a patched array: its records change elements the
        // temporary does not have, so the member keeps what it holds.
        whole = Property(&temporary, &asStored, false);
    }
    m_state = saved;
    const uint32_t count = elements.Count();
    if (whole && !Failed()) {
        uint32_t capacity = 0;
        size_t stride = 0;
        PropertyArrayAccessor target(ArrayRef{address, declaredKind == kTypeSmallArray}, declared->GetTypeInfo(),
                                     declared->OwnsObjects());
        if (declaredKind == kTypeStaticArray) {
            capacity = declared->GetStaticCount();
            stride = size_t(declaredElement.GetSize());
        } else if (target.Resize(count)) {
            capacity = target.Count();
        } else {
            m_backend->SetFailed();
        }
        const uint32_t n = count < capacity ? count : capacity;
        for (uint32_t i = 0; i < n; ++i) {
            void* destination = declaredKind == kTypeStaticArray ? static_cast<char*>(address) + i * stride
                                                                  : target.ElementAddress(i);
            ConvertStoredValue(storedElement, elements.ElementAddress(i), declaredElement, destination, declared,
                               start);
        }
    }
    DetachPendingLinks(temporary.GetData(), size_t(count) * elements.GetElementSize(), start);
    elements.Clear();
    return true;
}
