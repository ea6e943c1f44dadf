#include "engine/persistence/propertychangewriter.h"

#include "engine/object/classmanager.h"
#include "engine/object/handle.h"
#include "engine/fastload/loadedobjectmap.h"
#include "engine/serialization/memorystream.h"
#include "engine/object/object.h"
#include "engine/object/objectmanager.h"
#include "engine/object/propertyaccessor.h"
#include "engine/object/propertydescriptor.h"
#include "engine/serialization/serializerbackend.h"
#include "kestle/containers/lstring.h"
#include "kestle/containers/string.h"

#include <cstring>

namespace {

// Room for the widest plain value (a 4x4 matrix).
struct alignas(16) PlainValue {
    unsigned char bytes[64];
};

bool IsPlain(uint32_t code) { return code <= kTypeObjectID || code == kTypeEnum; }

bool IsArrayType(uint32_t type) {
    return type == kTypeStaticArray || type == kTypeBigArray || type == kTypeSmallArray;
}

} // namespace

PropertyChangeWriter::PropertyChangeWriter(SerializerBackend* references, SerializerBackend* values,
                                           uint32_t recordCount, bool ownsReferences, bool ownsValues)
    : m_references(references),
      m_values(values),
      m_recordCount(recordCount),
      m_ownsReferences(ownsReferences ? 1 : 0),
      m_ownsValues(ownsValues ? 1 : 0) {}

PropertyChangeWriter::~PropertyChangeWriter() {
    if (m_ownsReferences)
        delete m_references;
    if (m_ownsValues && (m_values != m_references || !m_ownsReferences))
        delete m_values;
}

void PropertyChangeWriter::WriteVersions() {
    uint32_t version = kVersion;
    m_references->BeginElement("Version");
    m_references->U32(&version);
    m_references->EndElement("Version");
    m_values->BeginElement("Version");
    m_values->U32(&version);
    m_values->EndElement("Version");
}

void PropertyChangeWriter::BeginObject(ObjectID id, ClassID classID, const PropertyDescriptor* through) {
    m_stack.PushBack(StackEntry{id, classID, through ? through->propertyID : 0});
}

void PropertyChangeWriter::EndObject() {
    if (!m_stack.IsEmpty())
        m_stack.ForceSize(m_stack.GetSize() - 1);
}

PropertyChangeWriter::Choice PropertyChangeWriter::ChooseReference(const PropertyDescriptor* descriptor) const {
    Choice choice;
    choice.typeCode = descriptor ? (descriptor->location & PropertyDescriptor::kLocTypeMask) : PackedInfo::kNoProperty;
    choice.propertyID = descriptor ? descriptor->propertyID : 0;
    const uint32_t depth = m_stack.GetSize();
    StackEntry entry{0, 0, 0};
    for (uint32_t i = depth; i-- > 0;) {
        if (m_stack[i].objectID != 0) {
            choice.identified = i;
            entry = m_stack[i];
            break;
        }
    }
    choice.objectID = entry.objectID;
    choice.classID = entry.classID;
    if (depth != 0 && choice.identified + 1 != depth) {
        choice.kind = 3;
    } else {
        const ClassDescriptor* cls = ClassManager::FindClass(entry.classID);
        choice.kind = (cls && !cls->IsValueClass() && cls->IsKindOf(Object::GetStaticClassDescriptor())) ? 1 : 2;
    }
    return choice;
}

bool PropertyChangeWriter::WriteRecord(const PropertyDescriptor* descriptor, const void* value) {
    const Choice choice = ChooseReference(descriptor);
    uint8_t kind = uint8_t(choice.kind);
    m_references->BeginElement("Type");
    m_references->U8(&kind);
    m_references->EndElement("Type");

    PackedPropertyRefObject kind1;
    PackedPropertyRefValue kind2;
    PackedPropertyRefPath kind3;
    PackedPropertyRef* reference = choice.kind == 1 ? static_cast<PackedPropertyRef*>(&kind1)
                                   : choice.kind == 2 ? static_cast<PackedPropertyRef*>(&kind2)
                                                      : static_cast<PackedPropertyRef*>(&kind3);
    reference->info = PackedInfo::Make(choice.kind, choice.typeCode);
    reference->objectID = choice.objectID;
    reference->classID = choice.classID;
    reference->propertyID = choice.propertyID;
    if (choice.kind == 3) {
        for (uint32_t i = choice.identified + 1; i < m_stack.GetSize(); ++i)
            reference->path.PushBack(m_stack[i].propertyID);
        reference->path.PushBack(choice.propertyID);
    }
    if (!reference->Exchange(m_references))
        return false;
    m_values->BeginElement("PropertyData");
    ExchangeValue(m_values, choice.typeCode, const_cast<void*>(value));
    m_values->EndElement("PropertyData");
    if (m_values->HasFailed())
        return false;
    ++m_recordCount;
    return true;
}

bool PropertyChangeWriter::WriteProperty(void* object, const PropertyDescriptor* descriptor) {
    const uint32_t code = descriptor->location & PropertyDescriptor::kLocTypeMask;
    void* address = descriptor->GetRawAddress(object);
    if (address && !descriptor->IsBitField())
        return WriteRecord(descriptor, address);
    if (IsPlain(code)) {
        PlainValue temp{};
        PropertyAccessor(object, descriptor).GetValue(temp.bytes, -1, true);
        return WriteRecord(descriptor, temp.bytes);
    }
    return WriteRecord(descriptor, nullptr);
}

void PropertyChangeWriter::ExchangeValue(SerializerBackend* backend, uint32_t typeCode, void* value) {
    switch (typeCode) {
    case kTypeBool: backend->Bool(static_cast<bool*>(value)); break;
    case kTypeChar: backend->Char(static_cast<char*>(value)); break;
    case kTypeS8: backend->S8(static_cast<int8_t*>(value)); break;
    case kTypeU8: backend->U8(static_cast<uint8_t*>(value)); break;
    case kTypeS16: backend->S16(static_cast<int16_t*>(value)); break;
    case kTypeU16: backend->U16(static_cast<uint16_t*>(value)); break;
    case kTypeS32: backend->S32(static_cast<int32_t*>(value)); break;
    case kTypeU32: backend->U32(static_cast<uint32_t*>(value)); break;
    case kTypeS64: backend->S64(static_cast<int64_t*>(value)); break;
    case kTypeU64: backend->U64(static_cast<uint64_t*>(value)); break;
    case kTypeFloat: backend->Float(static_cast<float*>(value)); break;
    case kTypeVector2: backend->Vector2(static_cast<zefVector2*>(value)); break;
    case kTypeVector3: backend->Vector3(static_cast<zefVector3*>(value)); break;
    case kTypeVector4: backend->Vector4(static_cast<zefVector4*>(value)); break;
    case kTypeQuaternion: backend->Quaternion(static_cast<zefQuaternion*>(value)); break;
    case kTypeMatrix33: backend->Matrix33(static_cast<zefMatrix33*>(value)); break;
    case kTypeMatrix44: backend->Matrix44(static_cast<zefMatrix44*>(value)); break;
    case kTypeObjectID:
    case kTypeEnum: backend->U32(static_cast<uint32_t*>(value)); break;
    case kTypeHandle:
    case kTypeSloppyHandle: {
        // The target's persistent id (a generated id is written as 0).
        uint32_t id = 0;
        if (!backend->IsReading() && value)
            id = ObjectManager::PersistentID(static_cast<Handle*>(value)->GetObjectID());
        backend->U32(&id);
        if (backend->IsReading() && value)
            *static_cast<uint32_t*>(value) = id;
        break;
    }
    case kTypeString: backend->String(static_cast<String*>(value)); break;
    case kTypeLString: backend->LString(static_cast<LString*>(value)); break;
    default: break;
    }
}

void PropertyChangeWriter::SkipValue(SerializerBackend* backend, uint32_t typeCode) {
    if (typeCode == kTypeString) {
        String text;
        backend->String(&text);
    } else if (typeCode == kTypeLString) {
        LString text;
        backend->LString(&text);
    } else if (typeCode == kTypeHandle || typeCode == kTypeSloppyHandle) {
        uint32_t id = 0;
        backend->U32(&id);
    } else if (IsPlain(typeCode)) {
        PlainValue temp{};
        ExchangeValue(backend, typeCode, temp.bytes);
    }
}

void PropertyChangeWriter::ReadValue(void* object, const PropertyDescriptor* descriptor, SerializerBackend* backend) {
    const uint32_t code = descriptor->location & PropertyDescriptor::kLocTypeMask;
    // An array member's location carries its element type: writing one element
    // value over the array itself would corrupt it, so the value is only consumed.
    if (IsArrayType(descriptor->GetType())) {
        SkipValue(backend, code);
        return;
    }
    void* address = descriptor->GetRawAddress(object);
    const bool direct = address && !descriptor->IsBitField();
    if (IsPlain(code)) {
        // Read into a temporary first, so that a short stream changes nothing.
        PlainValue temp{};
        ExchangeValue(backend, code, temp.bytes);
        if (backend->HasFailed())
            return;
        if (direct)
            std::memcpy(address, temp.bytes, size_t(PropertyTypeTable::kNativeSizes[code]));
        else
            PropertyAccessor(object, descriptor).SetValue(temp.bytes, -1, true);
        return;
    }
    switch (code) {
    case kTypeString: {
        String text;
        backend->String(&text);
        if (backend->HasFailed())
            return;
        if (direct)
            *static_cast<String*>(address) = text;
        else
            PropertyAccessor(object, descriptor).SetValue(&text, -1, true);
        return;
    }
    case kTypeLString: {
        LString text;
        backend->LString(&text);
        if (backend->HasFailed())
            return;
        if (direct)
            *static_cast<LString*>(address) = text;
        else
            PropertyAccessor(object, descriptor).SetValue(&text, -1, true);
        return;
    }
    case kTypeHandle:
    case kTypeSloppyHandle: {
        uint32_t id = 0;
        backend->U32(&id);
        if (backend->HasFailed() || !direct)
            return;
        auto* handle = static_cast<Handle*>(address);
        if (handle->GetObjectID() != id) {
            if (id == 0)
                handle->Release();
            else
                handle->Acquire(id, nullptr);
        }
        return;
    }
    default:
        return;
    }
}

void* PropertyChangeWriter::FindObject(ObjectID id) {
    if (id == 0)
        return nullptr;
    if (ObjectManager* objects = ObjectManager::Get())
        if (ManagedObject* object = objects->FindObject(id))
            return object;
    if (LoadedObjectMap* map = LoadedObjectMap::Get())
        return map->Find(id);
    return nullptr;
}

bool PropertyChangeWriter::ResolveReferenceStream(MemoryStream* stream, uint32_t recordCount) {
    m_resolved.Clear();
    uint32_t version = 0;
    if (!stream->Read32(&version) || version != kVersion)
        return false;
    if (!m_resolved.Reserve(recordCount)) {
        m_resolved.Clear();
        return false;
    }
    for (uint32_t i = 0; i < recordCount; ++i) {
        uint8_t kind = 0;
        if (!stream->Read8(&kind)) {
            m_resolved.Clear();
            return false;
        }
        PackedPropertyRefObject kind1;
        PackedPropertyRefValue kind2;
        PackedPropertyRefPath kind3;
        PackedPropertyRef* reference = kind == 1 ? static_cast<PackedPropertyRef*>(&kind1)
                                       : kind == 2 ? static_cast<PackedPropertyRef*>(&kind2)
                                       : kind == 3 ? static_cast<PackedPropertyRef*>(&kind3)
                                                   : nullptr;
        void* object = nullptr;
        if (reference) {
            if (!reference->ReadBinary(stream)) {
                m_resolved.Clear();
                return false;
            }
            object = FindObject(reference->objectID);
        }
        m_resolved.PushBack(object);
    }
    return true;
}

bool PropertyChangeWriter::ReadAndApply() {
    uint32_t referenceVersion = 0;
    uint32_t valueVersion = 0;
    m_references->BeginElement("Version");
    m_references->U32(&referenceVersion);
    m_references->EndElement("Version");
    m_values->BeginElement("Version");
    m_values->U32(&valueVersion);
    m_values->EndElement("Version");
    if (m_references->HasFailed() || m_values->HasFailed() || referenceVersion != kVersion ||
        valueVersion != kVersion)
        return false;
    for (uint32_t i = 0; i < m_recordCount; ++i) {
        uint8_t kind = 0;
        m_references->BeginElement("Type");
        m_references->U8(&kind);
        m_references->EndElement("Type");
        if (m_references->HasFailed())
            return false;
        PackedPropertyRefObject kind1;
        PackedPropertyRefValue kind2;
        PackedPropertyRefPath kind3;
        PackedPropertyRef* reference = kind == 1 ? static_cast<PackedPropertyRef*>(&kind1)
                                       : kind == 2 ? static_cast<PackedPropertyRef*>(&kind2)
                                       : kind == 3 ? static_cast<PackedPropertyRef*>(&kind3)
                                                   : nullptr;
        if (!reference)
            continue;
        if (!reference->Exchange(m_references))
            return false;
        PackedPropertyRef::Resolution resolution;
        m_values->BeginElement("PropertyData");
        // A member whose type changed since the capture is skipped by the stored type.
        if (reference->Resolve(GetResolvedObject(i), &resolution) &&
            (resolution.property->location & PropertyDescriptor::kLocTypeMask) == reference->info.GetTypeCode())
            ReadValue(resolution.object, resolution.property, m_values);
        else
            SkipValue(m_values, reference->info.GetTypeCode());
        m_values->EndElement("PropertyData");
        if (m_values->HasFailed())
            return false;
    }
    return true;
}
