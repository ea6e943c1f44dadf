#include "engine/fastload/binarystream.h"

#include "engine/object/classmanager.h"
#include "engine/archive/dataloader.h"
#include "engine/object/dynamicpropertiesset.h"
#include "engine/object/handle.h"
#include "engine/object/handlemanager.h"
#include "engine/fastload/loadblockallocator.h"
#include "engine/fastload/loadedobjectmap.h"
#include "engine/object/managedobject.h"
#include "engine/object/objectmanager.h"
#include "engine/object/propertyarrayaccessor.h"
#include "engine/object/propertydescriptor.h"
#include "kestle/containers/lstring.h"
#include "kestle/containers/string.h"
#include "kestle/memory/memalloc.h"

namespace {

// Sets the load block aside for one member or value and puts it back.
class BlockAside {
public:
    BlockAside(Engine::LoadBlockAllocator*& slot, bool aside) : m_slot(slot), m_saved(slot) {
        if (aside)
            m_slot = nullptr;
    }
    ~BlockAside() { m_slot = m_saved; }
    BlockAside(const BlockAside&) = delete;
    BlockAside& operator=(const BlockAside&) = delete;

private:
    Engine::LoadBlockAllocator*& m_slot;
    Engine::LoadBlockAllocator* m_saved;
};

bool IsManagedClass(const ClassDescriptor* d) {
    return d && d->create && !d->IsValueClass() && d->IsKindOf(ManagedObject::GetStaticClassDescriptor());
}

} // namespace

// Marks the nesting at which a pointer value is read when its slot does not own
// what it receives, for the length of that value.
class BinaryStream::HoldScope {
public:
    HoldScope(BinaryStream* stream, bool hold) : m_stream(stream), m_saved(stream->m_holdNesting) {
        stream->m_holdNesting = hold ? stream->m_nesting : kNoHold;
    }
    ~HoldScope() { m_stream->m_holdNesting = m_saved; }
    HoldScope(const HoldScope&) = delete;
    HoldScope& operator=(const HoldScope&) = delete;

private:
    BinaryStream* m_stream;
    uint32_t m_saved;
};

void BinaryStream::EndLoad() {
    const bool failed = Failed();
    for (HandleContainer* container : m_heldByLoad) {
        // Nothing else owns it: a failed load leaves nobody to end it. One that a
        // binding holds is ended by its last binding; one already ended left its
        // container empty.
        ManagedObject* object = container->ReadRaw();
        if (failed && object && container->GetBindingCount() == 0 && !object->IsEmbedded() &&
            !object->IsBodyUnderLoad())
            Object::Delete(object);
        HandleValue::ReleaseReference(container);
    }
    m_heldByLoad.Clear();
}

bool BinaryStream::HoldForLoad(ManagedObject* object) {
    HandleManager* handles = HandleManager::Get();
    if (!handles)
        return false;
    HandleContainer* container = handles->AcquireContainer(0, object);
    const uint32_t size = m_heldByLoad.GetSize();
    if (container == HandleValue::NullContainer() || m_heldByLoad.PushBack(container) == size) {
        HandleValue::ReleaseReference(container);
        return false;
    }
    return true;
}

bool BinaryStream::GiveMadeObjectsToSet(DynamicPropertiesSet* set, const PropertyDescriptor* descriptor,
                                        void* value, uint32_t mark) {
    if (m_heldByLoad.GetSize() == mark)
        return true;
    const PropertyTypeInfo info = descriptor->GetTypeInfo();
    const uint32_t type = info.GetType();
    const bool single = type == kTypeObjectPtr || type == kTypeBaseObjectPtr;
    const uint32_t element = info.GetElementType();
    const bool array = PropertyTypeTable::IsArrayKind(type) && !info.IsBitField() &&
                       (element == kTypeObjectPtr || element == kTypeBaseObjectPtr);
    // A value the set's release would pass over (generic, or bit-field arrays)
    // cannot be given its objects: nothing would end them.
    if (info.IsGeneric() || (!single && !array))
        return Fail();
    const uint32_t count = single ? 1 : info.GetArrayCount(value);
    // Each pointer of the value either is one object made here that nothing
    // else holds, or names one that is not (a second pointer to an object made
    // here names it; a binding holds one, and its last binding ends it). Those
    // found move to the front of this read's part of the list.
    uint32_t made = 0;
    uint32_t named = 0;
    for (uint32_t i = 0; i < count; ++i) {
        void* slot = single ? value : info.GetElementAddress(i, value);
        auto* object = *static_cast<ManagedObject**>(slot);
        if (!object)
            continue;
        bool found = false;
        for (uint32_t j = mark + made; j < m_heldByLoad.GetSize() && !found; ++j) {
            if (m_heldByLoad[j]->ReadRaw() != object || m_heldByLoad[j]->GetBindingCount() != 0)
                continue;
            HandleContainer* container = m_heldByLoad[j];
            m_heldByLoad[j] = m_heldByLoad[mark + made];
            m_heldByLoad[mark + made] = container;
            found = true;
        }
        found ? ++made : ++named;
    }
    if (made == 0)
        return true;
    // The set ends what it owns: one it shared with objects named by id could not
    // tell which are its own. The made ones stay the load's, ended if it fails.
    if (named != 0 || !set->AddPropertyFlags(descriptor, PropertyDescriptor::kOwnsPointer))
        return Fail();
    for (uint32_t j = mark; j < mark + made; ++j) {
        m_heldByLoad[j]->ReadRaw()->SetOwnedBySlot(true);
        HandleValue::ReleaseReference(m_heldByLoad[j]);
    }
    const uint32_t size = m_heldByLoad.GetSize();
    for (uint32_t j = mark + made; j < size; ++j)
        m_heldByLoad[j - made] = m_heldByLoad[j];
    m_heldByLoad.SetSizeUninit(size - made);
    return true;
}

void BinaryStream::SetLoaderContext(DataLoader::Context* context) {
    m_loader = context;
    Bind(context);
}

bool BinaryStream::EnterLoaded(ObjectID id, void* object) {
    if (id == 0)
        return true;
    LoadedObjectMap* map = LoadedObjectMap::Get();
    if (!map || !map->Enter(id, object))
        return Fail();
    return true;
}

ManagedObject* BinaryStream::CreateObject(ClassID classID, ObjectID id, uint32_t propertyFlags) {
    const ClassDescriptor* d = ClassManager::FindClass(classID);
    if (!IsManagedClass(d) || (d->classFlags & ClassDescriptor::kAbstract)) {
        Fail();
        return nullptr;
    }
    ManagedObject* object = nullptr;
    if (m_loadBlock && !(propertyFlags & kNotFromBlockMask)) {
        object = m_loadBlock->FindOrCreate(d, id);
    } else {
        ObjectManager* objects = ObjectManager::Get();
        ManagedObject* existing = id ? objects->FindObject(id) : nullptr;
        object = existing ? existing : objects->CreateObject(classID, id, nullptr);
        if (object && !existing && m_holdNesting == m_nesting && !HoldForLoad(object)) {
            // Unheld it could outlive a failed load with nobody to end it.
            Object::Delete(object);
            object = nullptr;
        }
    }
    if (!object)
        Fail();
    return object;
}

bool BinaryStream::IsUnderLoad(const void* object) const {
    for (uint32_t i = 0; i < m_nesting; ++i)
        if (m_underLoad[i] == object)
            return true;
    return false;
}

bool BinaryStream::ClearSlot(ManagedObject** slot, uint32_t propertyFlags) {
    ManagedObject* old = *slot;
    if (!old || !(propertyFlags & PropertyDescriptor::kOwnsPointer)) {
        *slot = nullptr;
        return true;
    }
    // An owning slot ends what it held, unless that object's body is being read.
    if (IsUnderLoad(old) || old->IsBodyUnderLoad())
        return Fail();
    *slot = nullptr;
    Object::Delete(old);
    return true;
}

bool BinaryStream::NamesObjectUnderLoad(ObjectID id) const {
    if (id == 0 || m_nesting == 0)
        return false;
    ObjectManager* objects = ObjectManager::Get();
    const ManagedObject* object = objects ? objects->FindObject(id) : nullptr;
    return object && IsUnderLoad(object);
}

bool BinaryStream::EnterBody(const void* object) {
    // Reading a body again from inside itself would rebind, and could free, the
    // object under construction.
    if (m_nesting == kMaxNesting || IsUnderLoad(object))
        return Fail();
    m_underLoad[m_nesting++] = object;
    return true;
}

void BinaryStream::LeaveBody() { m_underLoad[--m_nesting] = nullptr; }

bool BinaryStream::RunLoader(BodyLoader loader, void* object) {
    if (!EnterBody(object))
        return false;
    loader(object, this);
    LeaveBody();
    return !Failed();
}

bool BinaryStream::LoadBody(const ClassDescriptor* descriptor, void* object) {
    if (!descriptor || !object)
        return Fail();
    if (!descriptor->loadBinary && descriptor->IsValueClass())
        return !Failed();
    if (!EnterBody(object))
        return false;
    ManagedObject* managed = IsManagedClass(descriptor) ? static_cast<ManagedObject*>(object) : nullptr;
    if (managed)
        managed->SetBodyUnderLoad(true);
    if (descriptor->loadBinary)
        descriptor->loadBinary(object, this);
    else
        static_cast<Object*>(object)->LoadBinary(this);
    if (managed)
        managed->SetBodyUnderLoad(false);
    LeaveBody();
    return !Failed();
}

bool BinaryStream::ReadEmbeddedObject(ManagedObject** slot, uint32_t propertyFlags) {
    uint8_t flag = 0;
    uint32_t id = 0;
    uint32_t classID = 0;
    if (Failed() || !ReadValue(flag) || !ReadValue(id) || !ReadValue(classID))
        return false;
    BlockAside aside(m_loadBlock, (propertyFlags & kNotFromBlockMask) != 0);
    ManagedObject* object = *slot;
    if (!object) {
        object = CreateObject(classID, flag ? id : 0, propertyFlags);
        if (!object)
            return false;
        *slot = object;
    } else if (flag && id) {
        ObjectManager::Get()->RegisterID(object, id);
    }
    if (!flag) {
        if (!EnterLoaded(id, object))
            return false;
    } else if (id) {
        HandleManager::Get()->BindObjectByID(id, object);
    }
    return LoadBody(object->GetClassDescriptor(), object);
}

bool BinaryStream::ReadObjectPtr(ManagedObject** slot, uint32_t propertyFlags) {
    return ReadOwnedObjectPtr(nullptr, slot, propertyFlags);
}

bool BinaryStream::ReadOwnedObjectPtr(BodyLoader loader, ManagedObject** slot, uint32_t propertyFlags) {
    uint8_t tag = 0;
    if (Failed() || !ReadValue(tag))
        return false;
    switch (tag) {
    case kTagInline: {
        uint32_t id = 0;
        uint32_t classID = 0;
        if (!ReadValue(id) || !ReadValue(classID))
            return false;
        BlockAside aside(m_loadBlock, (propertyFlags & kNotFromBlockMask) != 0);
        ManagedObject* object = *slot;
        if (!object) {
            object = CreateObject(classID, 0, propertyFlags);
            if (!object)
                return false;
            *slot = object;
        }
        if (!EnterLoaded(id, object))
            return false;
        if (loader)
            return RunLoader(loader, object);
        return LoadBody(object->GetClassDescriptor(), object);
    }
    case kTagByID: {
        uint32_t id = 0;
        if (!ReadValue(id))
            return false;
        // A linked object has its owner already: a second one would end it twice.
        if (!m_loader || (propertyFlags & PropertyDescriptor::kOwnsPointer))
            return Fail();
        return DataLoader::LinkLoadedObjectID(reinterpret_cast<void**>(slot), id, &m_loader->loadedLinks,
                                              LoadedObjectMap::Get(), false) >= 0 ||
               Fail();
    }
    case kTagNull:
        return ClearSlot(slot, propertyFlags);
    default:
        // Nothing else is ever written here: the data is corrupt.
        return Fail();
    }
}

int32_t BinaryStream::ReadReference(ManagedObject** slot, uint32_t propertyFlags) {
    uint8_t tag = 0;
    if (Failed() || !ReadValue(tag))
        return -1;
    bool ok = false;
    switch (tag) {
    case kTagInline:
    case kTagInlineAlt:
        ok = ReadEmbeddedObject(slot, propertyFlags);
        break;
    case kTagExternal:
    case kTagByID:
    case kTagLoadedID: {
        uint32_t id = 0;
        if (!ReadValue(id))
            return -1;
        if (!m_loader || (propertyFlags & PropertyDescriptor::kOwnsPointer)) {
            Fail();
            return -1;
        }
        void** field = reinterpret_cast<void**>(slot);
        ok = tag == kTagLoadedID
                 ? DataLoader::LinkLoadedObjectID(field, id, &m_loader->loadedLinks, LoadedObjectMap::Get(), false) >= 0
                 : DataLoader::LinkObjectID(field, id, &m_loader->objectLinks, ObjectManager::Get(), false) >= 0;
        if (!ok)
            Fail();
        break;
    }
    case kTagNull:
        ok = ClearSlot(slot, propertyFlags);
        break;
    default:
        Fail();
        break;
    }
    return ok ? int32_t(tag) : -1;
}

bool BinaryStream::ReadHandleWithObject(ClassID valueClassID, Reference* member, uint32_t propertyFlags) {
    uint8_t tag = 0;
    uint8_t mode = 0;
    uint32_t id = 0;
    if (Failed() || !ReadValue(tag) || !ReadValue(mode) || !ReadValue(id))
        return false;
    if (tag == kTagInline) {
        uint32_t classID = 0;
        if (!ReadValue(classID))
            return false;
        BlockAside aside(m_loadBlock, (propertyFlags & kNotFromBlockMask) != 0);
        ManagedObject* object = CreateObject(classID, id, propertyFlags);
        if (!object)
            return false;
        // The id names an object whose body is still being read: the member must
        // not take (and later drop) a binding on it.
        if (IsUnderLoad(object))
            return Fail();
        // Without an id the member binds the object itself: it is its only owner,
        // from before its body is read.
        member->Acquire(id, id ? nullptr : object);
        if (!LoadBody(object->GetClassDescriptor(), object))
            return false;
        HandleManager::Get()->BindObjectByID(id, object);
        return true;
    }
    // A binding taken inside an object's body on that object (or on one whose
    // body encloses it) would keep it alive for ever: nothing outside could end it.
    if (NamesObjectUnderLoad(id))
        return Fail();
    if (tag == kTagExternal) {
        if (!m_resolver || m_resolver->Accepts(id))
            member->Acquire(id, nullptr);
        else
            member->Release();
        if (m_loader && !m_loader->RequestObject(id, valueClassID, mode))
            return Fail();
        return true;
    }
    member->Acquire(id, nullptr);
    return true;
}

bool BinaryStream::ReadHandle(Handle* member) {
    uint8_t local = 0;
    uint32_t id = 0;
    if (Failed() || !ReadValue(local) || !ReadValue(id))
        return false;
    if (!local) {
        member->Acquire(id, nullptr);
        return true;
    }
    // A local id names an object of this load; one the load never read is corrupt data.
    void* object = m_loader ? m_loader->FindLocalObject(id) : nullptr;
    if (!object)
        return Fail();
    member->Acquire(0, static_cast<ManagedObject*>(object));
    return true;
}

bool BinaryStream::ReadTypedObject(BodyLoader loader, void* object, uint32_t propertyFlags) {
    uint32_t id = 0;
    uint32_t classID = 0;
    if (Failed() || !ReadValue(id) || !ReadValue(classID))
        return false;
    BlockAside aside(m_loadBlock, (propertyFlags & kNotFromBlockMask) != 0);
    if (loader && !RunLoader(loader, object))
        return false;
    if (Failed())
        return false;
    return EnterLoaded(id, object);
}

bool BinaryStream::ReadOwnedObject(const ClassDescriptor* base, ManagedObject** slot, uint32_t propertyFlags) {
    uint8_t tag = 0;
    if (Failed() || !ReadValue(tag))
        return false;
    if (tag == kTagNull) {
        *slot = nullptr;
        return true;
    }
    uint32_t id = 0;
    uint32_t classID = 0;
    if (tag != kTagInline || !ReadValue(id) || !ReadValue(classID))
        return Fail();
    // Stored data may name a class by one of its aliases.
    const ClassDescriptor* d = ClassManager::FindClass(classID);
    if (!d)
        d = ClassManager::FindClassByAlias(classID);
    if (!d || !base || !d->IsKindOf(base))
        return Fail();
    BlockAside aside(m_loadBlock, (propertyFlags & kNotFromBlockMask) != 0);
    ManagedObject* object = CreateObject(d->classID, 0, propertyFlags);
    if (!object)
        return false;
    *slot = object;
    if (!EnterLoaded(id, object))
        return false;
    return LoadBody(object->GetClassDescriptor(), object);
}

bool BinaryStream::ReadObjectAndRegister(ManagedObject* object, uint32_t propertyFlags) {
    uint8_t flag = 0;
    uint32_t id = 0;
    if (Failed() || !ReadValue(flag) || !ReadValue(id))
        return false;
    if (!object)
        return Fail();
    BlockAside aside(m_loadBlock, (propertyFlags & kNotFromBlockMask) != 0);
    if (!LoadBody(object->GetClassDescriptor(), object))
        return false;
    if (id == 0)
        return true;
    if (!flag)
        return EnterLoaded(id, object);
    object->SetEmbedded(true);
    ObjectManager::Get()->RegisterID(object, id);
    HandleManager::Get()->BindObjectByID(id, object);
    return true;
}

bool BinaryStream::ReadObject(Object* object, uint32_t propertyFlags) {
    uint32_t id = 0;
    uint32_t classID = 0;
    if (Failed() || !ReadValue(id) || !ReadValue(classID))
        return false;
    if (!object)
        return Fail();
    BlockAside aside(m_loadBlock, (propertyFlags & kNotFromBlockMask) != 0);
    if (!LoadBody(object->GetClassDescriptor(), object))
        return false;
    return EnterLoaded(id, object);
}

bool BinaryStream::ReadObjectMember(const ClassDescriptor* valueClass, Object* object, uint32_t propertyFlags) {
    if (!valueClass)
        return Fail();
    const bool dataClass = valueClass->HasFlag(ClassDescriptor::kDataObject);
    uint8_t flag = 0;
    uint32_t id = 0;
    uint32_t classID = 0;
    if (Failed() || (dataClass && !ReadValue(flag)) || !ReadValue(id) || !ReadValue(classID))
        return false;
    BlockAside aside(m_loadBlock, (propertyFlags & kNotFromBlockMask) != 0);
    // A value class has no virtual table to ask.
    const bool valueOnly = valueClass->IsValueClass();
    if (!LoadBody(valueOnly ? valueClass : object->GetClassDescriptor(), object))
        return false;
    if (id == 0)
        return true;
    if (dataClass && flag && !valueOnly) {
        auto* managed = static_cast<ManagedObject*>(object);
        managed->SetEmbedded(true);
        ObjectManager::Get()->RegisterID(managed, id);
        HandleManager::Get()->BindObjectByID(id, managed);
        return true;
    }
    return EnterLoaded(id, object);
}

bool BinaryStream::ReadLString(LString* member) {
    uint32_t length = 0;
    if (Failed() || !ReadValue(length))
        return false;
    if (length == 0)
        return true;
    const uint64_t bytes = (uint64_t(length) + 1) * 2;
    if (bytes > Remaining())
        return Fail();
    auto* text = static_cast<char16_t*>(System::Memory::AllocateBlockAligned(size_t(bytes), 2));
    if (!text)
        return Fail();
    if (!Read(text, uint32_t(bytes))) {
        System::Memory::FreeBlock(text);
        return false;
    }
    text[length] = 0; // terminated even when the data's last character is not
    member->Adopt(text);
    return true;
}

bool BinaryStream::ReadTypedValue(PropertyTypeInfo info, void* address, uint32_t propertyFlags) {
    if (Failed())
        return false;
    BlockAside aside(m_loadBlock, true);
    const uint32_t type = info.GetType();
    const uint32_t owned = propertyFlags & PropertyDescriptor::kOwnsPointer;
    HoldScope hold(this, !owned && (type == kTypeObjectPtr || type == kTypeBaseObjectPtr));
    // A generic value stands in for an object of a class that is not present; a
    // stream never holds one, whatever other bits its type word carries.
    if (info.IsGeneric() && PropertyTypeTable::IsObjectKind(info.GetEffectiveType()))
        return Fail();
    if (type <= kTypeObjectID || type == kTypeEnum)
        return ReadFixed(address, uint32_t(info.GetStoredSize()));
    // Arrays of arrays cannot be described by one type word.
    if (PropertyTypeTable::IsArrayKind(type) && info.GetSize() < 0)
        return Fail();
    switch (type) {
    case kTypeHandle:
    case kTypeSloppyHandle:
        return ReadHandle(static_cast<Handle*>(address));
    case kTypeObject:
        return ReadObjectMember(ClassManager::FindClass(info.valueClassID), static_cast<Object*>(address));
    case kTypeObjectPtr: {
        const ClassDescriptor* d = ClassManager::FindClass(info.valueClassID);
        if (d && d->HasFlag(ClassDescriptor::kDataObject))
            return ReadReference(static_cast<ManagedObject**>(address), owned) >= 0;
        return ReadObjectPtr(static_cast<ManagedObject**>(address), owned);
    }
    case kTypeBaseObjectPtr:
        return ReadOwnedObjectPtr(nullptr, static_cast<ManagedObject**>(address), owned);
    case kTypeBaseObject: {
        const ClassDescriptor* d = ClassManager::FindClass(info.valueClassID);
        if (!d)
            return Fail();
        uint32_t id = 0;
        uint32_t classID = 0;
        if (!ReadValue(id) || !ReadValue(classID) || !LoadBody(d, address))
            return false;
        return EnterLoaded(id, address);
    }
    case kTypeStaticArray: {
        const PropertyTypeInfo element = info.GetElementTypeInfo();
        for (uint32_t i = 0; i < info.GetStaticCount(); ++i)
            if (!ReadTypedValue(element, info.GetElementAddress(i, address), owned))
                return false;
        return true;
    }
    case kTypeBigArray:
    case kTypeSmallArray: {
        uint32_t count = 0;
        if (!ReadValue(count))
            return false;
        if (count == 0)
            return true;
        PropertyArrayAccessor array(address, info, false);
        const PropertyTypeInfo element = info.GetElementTypeInfo();
        uint32_t componentSize = 0;
        uint32_t components = 0;
        if (element.GetComponents(&componentSize, &components)) {
            const uint64_t bytes = uint64_t(count) * componentSize * components;
            if (bytes > Remaining() || !array.Resize(count))
                return Fail();
            return Read(array.ElementAddress(0), uint32_t(bytes));
        }
        // Every encoded element takes at least one byte.
        if (count > Remaining() || !array.Resize(count))
            return Fail();
        for (uint32_t i = 0; i < count; ++i)
            if (!ReadTypedValue(element, array.ElementAddress(i), owned))
                return false;
        return true;
    }
    case kTypeString:
        return ReadString(*static_cast<String*>(address)) || Fail();
    case kTypeLString:
        return ReadLString(static_cast<LString*>(address));
    case kTypeReference:
        return ReadHandleWithObject(info.valueClassID, static_cast<Reference*>(address));
    default:
        return Fail();
    }
}

bool BinaryStream::ReadDynamicProperties(DynamicPropertiesSet* set) {
    static constexpr uint32_t kEntryHead = 12; // id, class id, type word
    uint32_t count = 0;
    if (Failed() || !ReadValue(count))
        return false;
    if (uint64_t(count) * kEntryHead > Remaining())
        return Fail();
    if (count && set->GetCount() == count) {
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t id = 0;
            PropertyTypeInfo info{};
            if (!ReadValue(id) || !ReadValue(info.valueClassID) || !ReadValue(info.typeWord))
                return false;
            const PropertyDescriptor* d = set->FindByID(id);
            // A value of another type would not fit the storage it names.
            if (!d || !(d->GetTypeInfo() == info))
                return Fail();
            const uint32_t mark = m_heldByLoad.GetSize();
            if (!ReadTypedValue(info, set->GetValueAddress(d), d->flags) ||
                !GiveMadeObjectsToSet(set, d, set->GetValueAddress(d), mark))
                return false;
        }
        return true;
    }
    // Built aside, so a refused or corrupt entry leaves the set as it was.
    DynamicPropertiesSet built;
    built.SetOwnerOffset(set->GetOwnerOffset());
    if (!built.Assign(*set))
        return Fail();
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t id = 0;
        PropertyTypeInfo info{};
        if (!ReadValue(id) || !ReadValue(info.valueClassID) || !ReadValue(info.typeWord))
            return false;
        const PropertyDescriptor* d = built.AddProperty(id, info.valueClassID, info.typeWord, 1);
        if (!d)
            return Fail();
        const uint32_t mark = m_heldByLoad.GetSize();
        if (!ReadTypedValue(info, built.GetValueAddress(d)) || !GiveMadeObjectsToSet(&built, d, built.GetValueAddress(d), mark))
            return false;
    }
    // The copy named the set's own objects without owning them; it owns them now.
    if (!set->HandOverOwnedTo(built))
        return Fail();
    set->SwapContents(built);
    return true;
}
