#include "engine/object/dynamicpropertiesset.h"

#include "engine/fastload/binarystream.h"
#include "engine/object/classfactory.h"
#include "engine/object/classmanager.h"
#include "engine/object/handlemanager.h"
#include "engine/object/managedobject.h"
#include "engine/object/objectmanager.h"
#include "kestle/memory/memalloc.h"
#include "kestle/thread/criticalsection.h"
#include "kestle/thread/scopedlock.h"
#include "system/math/crc32.h"

#include <cstring>
#include <new>

namespace {

// The alignment a value needs in the set's storage. A growable array's own
// storage holds a pointer whatever its elements are.
int32_t StorageAlignment(const PropertyTypeInfo& info) {
    const int32_t alignment = info.GetAlignment();
    const uint32_t type = info.GetType();
    if ((type == kTypeBigArray || type == kTypeSmallArray) && alignment > 0 &&
        alignment != PropertyTypeInfo::kClassAlignment && alignment < int32_t(alignof(void*)))
        return int32_t(alignof(void*));
    return alignment;
}

constexpr size_t kBlockAlignment = 16;

// Every live layout, for interning. Created on first use and never destroyed.
struct LayoutRegistry {
    Kestle::CriticalSection lock;
    SmallArray<DynamicPropertyLayout*> layouts;
};

LayoutRegistry& Registry() {
    static LayoutRegistry* registry = new LayoutRegistry();
    return *registry;
}

uint32_t RoundUp(uint32_t value, uint32_t alignment) {
    return alignment > 1 ? (value + alignment - 1) / alignment * alignment : value;
}

bool SameDescriptor(const PropertyDescriptor& a, const PropertyDescriptor& b) {
    return a.flags == b.flags && a.propertyID == b.propertyID && a.valueClassID == b.valueClassID &&
           a.typeWord == b.typeWord && a.location == b.location && a.getter == b.getter && a.setter == b.setter;
}

void* AllocateData(uint32_t size) {
    return size ? System::Memory::AllocateBlockAligned(size, kBlockAlignment) : nullptr;
}

PropertyDescriptor MakeDynamicDescriptor(uint32_t propertyID, PropertyTypeInfo info, uint32_t flags, uint32_t offset,
                                         uint32_t ownerOffset) {
    PropertyDescriptor d = PropertyDescriptor::Make(info, flags | DynamicPropertiesSet::kDescriptorFlags);
    d.propertyID = propertyID;
    d.location = (d.location & 0x3001Fu) | ((offset & 0x7FFu) << 5) | (ownerOffset << PropertyDescriptor::kLocOffsetShift);
    return d;
}

} // namespace

// Layouts.

DynamicPropertyLayout* DynamicPropertyLayout::Create(bool enter) {
    void* memory = System::Memory::AllocateBlock(sizeof(DynamicPropertyLayout));
    if (!memory)
        return nullptr;
    DynamicPropertyLayout* layout = new (memory) DynamicPropertyLayout();
    layout->AddReference();
    if (enter) {
        LayoutRegistry& registry = Registry();
        Kestle::ScopedLock hold(&registry.lock);
        // A layout the registry could not take still works; it is only never shared.
        registry.layouts.PushBack(layout);
    }
    return layout;
}

void DynamicPropertyLayout::Release() {
    bool last = false;
    {
        LayoutRegistry& registry = Registry();
        Kestle::ScopedLock hold(&registry.lock);
        last = DropReference();
        if (last) {
            DynamicPropertyLayout* self = this;
            registry.layouts.RemoveValue(self);
        }
    }
    if (last) {
        this->~DynamicPropertyLayout();
        System::Memory::FreeBlock(this);
    }
}

const PropertyDescriptor* DynamicPropertyLayout::FindByID(uint32_t propertyID) const {
    for (const PropertyDescriptor& d : m_descriptors)
        if (d.propertyID == propertyID)
            return &d;
    return nullptr;
}

uint32_t DynamicPropertyLayout::GetDataSize(const PropertyTypeInfo* extra) const {
    uint32_t sum = 0;
    for (const PropertyDescriptor& d : m_descriptors) {
        const PropertyTypeInfo info = d.GetTypeInfo();
        sum = RoundUp(sum, uint32_t(StorageAlignment(info))) + uint32_t(info.GetSize());
    }
    if (extra)
        sum = RoundUp(sum, uint32_t(StorageAlignment(*extra)));
    return sum;
}

bool DynamicPropertyLayout::Equals(const DynamicPropertyLayout& other) const {
    if (GetCount() != other.GetCount())
        return false;
    for (uint32_t i = 0; i < GetCount(); ++i)
        if (!SameDescriptor(m_descriptors[i], other.m_descriptors[i]))
            return false;
    return true;
}

uint32_t DynamicPropertyLayout::GetRegisteredCount() {
    LayoutRegistry& registry = Registry();
    Kestle::ScopedLock hold(&registry.lock);
    return registry.layouts.GetSize();
}

// Sets.

bool DynamicPropertiesSet::MakeLayoutOwn() {
    if (!m_layout) {
        m_layout = DynamicPropertyLayout::Create(false);
        return m_layout != nullptr;
    }
    {
        // Interning adds references under the registry lock only: a layout held
        // once and taken out of the registry is this set's alone.
        LayoutRegistry& registry = Registry();
        Kestle::ScopedLock hold(&registry.lock);
        if (m_layout->GetReferenceCount() == 1) {
            DynamicPropertyLayout* own = m_layout;
            registry.layouts.RemoveValue(own);
            return true;
        }
    }
    DynamicPropertyLayout* own = DynamicPropertyLayout::Create(false);
    if (!own)
        return false;
    if (!own->m_descriptors.Reserve(m_layout->GetCount() + 1)) {
        own->Release();
        return false;
    }
    for (const PropertyDescriptor& d : m_layout->m_descriptors)
        own->m_descriptors.PushBack(d);
    own->m_dataSize = m_layout->m_dataSize;
    m_layout->Release();
    m_layout = own;
    return true;
}

const PropertyDescriptor* DynamicPropertiesSet::AddProperty(uint32_t propertyID, ClassID valueClassID,
                                                            uint32_t typeWord, uint32_t descriptorFlags) {
    const PropertyTypeInfo info{valueClassID, typeWord};
    const int32_t size = info.GetSize();
    const int32_t alignment = StorageAlignment(info);
    if (size < 0 || alignment <= 0 || alignment == PropertyTypeInfo::kClassAlignment || !info.CanConstructValue())
        return nullptr;
    const uint32_t pos = GetDataSize();
    const uint32_t off = RoundUp(pos, uint32_t(alignment));
    // Offsets live in 11 bits: a value must end within 2048 bytes.
    if (off + uint32_t(size) > kMaxDataSize)
        return nullptr;
    const uint32_t newSize = off + uint32_t(size);
    void* block = AllocateData(newSize);
    if (newSize && !block)
        return nullptr;
    const bool hadLayout = m_layout != nullptr;
    if (!MakeLayoutOwn()) {
        System::Memory::FreeBlock(block);
        return nullptr;
    }
    const uint32_t index = m_layout->GetCount();
    if (m_layout->m_descriptors.PushBack(MakeDynamicDescriptor(propertyID, info, descriptorFlags, off,
                                                               GetOwnerOffset())) == index) {
        System::Memory::FreeBlock(block);
        if (!hadLayout) {
            m_layout->Release();
            m_layout = nullptr;
        }
        return nullptr;
    }
    if (m_data) {
        std::memcpy(block, m_data, pos);
        // Embedded managed objects moved with the bytes. One registered by id is
        // detached at its old place and registered (and bound) again at the new
        // one, so no lookup by id ever reaches the freed storage.
        ObjectManager* objects = ObjectManager::Get();
        const ClassDescriptor* managed = ClassManager::FindClass(ManagedObject::kClassID);
        auto follow = [&](const PropertyTypeInfo& info, uint32_t at) {
            const ClassDescriptor* c = ClassManager::FindClass(info.valueClassID);
            if (!objects || !c || !managed || info.IsGeneric() || !c->IsKindOf(managed))
                return;
            auto* before = reinterpret_cast<ManagedObject*>(static_cast<char*>(m_data) + at);
            auto* after = reinterpret_cast<ManagedObject*>(static_cast<char*>(block) + at);
            const ObjectID id = objects->GetObjectID(before);
            const bool bound = before->HasHandleContainer();
            before->Detach();
            // The copied state word still claims the old identity.
            after->ClearContainerIndex();
            after->SetRegistered(false);
            if (id == 0)
                return;
            objects->RegisterID(after, id);
            if (bound)
                if (HandleManager* handles = HandleManager::Get())
                    handles->BindObjectByID(id, after);
        };
        for (uint32_t i = 0; i < index; ++i) {
            const PropertyDescriptor& d = m_layout->m_descriptors[i];
            const uint32_t at = (d.location >> 5) & 0x7FF;
            const PropertyTypeInfo info = d.GetTypeInfo();
            if (d.GetType() == kTypeObject) {
                follow(info, at);
            } else if (d.GetType() == kTypeStaticArray && info.GetElementTypeInfo().GetType() == kTypeObject) {
                char* base = static_cast<char*>(m_data) + at;
                for (uint32_t e = 0; e < info.GetStaticCount(); ++e)
                    follow(info.GetElementTypeInfo(),
                           at + uint32_t(static_cast<char*>(info.GetElementAddress(e, base)) - base));
            }
        }
        System::Memory::FreeBlock(m_data);
    }
    m_data = block;
    m_layout->m_dataSize = newSize;
    info.ConstructValue(static_cast<char*>(m_data) + off);
    Intern();
    return m_layout->GetAt(index);
}

const PropertyDescriptor* DynamicPropertiesSet::AddPropertyFlags(const PropertyDescriptor* descriptor, uint32_t flags) {
    if (!m_layout || !m_layout->GetCount() || !descriptor)
        return nullptr;
    const PropertyDescriptor* first = m_layout->GetAt(0);
    if (descriptor < first || descriptor >= first + m_layout->GetCount())
        return nullptr;
    if ((descriptor->flags & flags) == flags)
        return descriptor;
    const uint32_t index = uint32_t(descriptor - first);
    if (!MakeLayoutOwn())
        return nullptr;
    m_layout->m_descriptors[index].flags |= flags;
    Intern();
    return m_layout->GetAt(index);
}

const PropertyDescriptor* DynamicPropertiesSet::AddProperty(const char* name, ClassID valueClassID, uint32_t typeWord,
                                                            uint32_t descriptorFlags) {
    return AddProperty(Crc32::HashString(name), valueClassID, typeWord, descriptorFlags);
}

void DynamicPropertiesSet::Intern() {
    if (!m_layout)
        return;
    LayoutRegistry& registry = Registry();
    DynamicPropertyLayout* found = nullptr;
    {
        Kestle::ScopedLock hold(&registry.lock);
        bool listed = false;
        for (DynamicPropertyLayout* other : registry.layouts) {
            if (other == m_layout) {
                listed = true;
            } else if (!found && other->Equals(*m_layout) && other->m_dataSize == m_layout->m_dataSize) {
                found = other;
                found->AddReference();
            }
        }
        if (!found && !listed)
            registry.layouts.PushBack(m_layout);
    }
    if (found) {
        m_layout->Release();
        m_layout = found;
    }
}

const PropertyDescriptor* DynamicPropertiesSet::FindPropertyByName(const char* name) const {
    return FindByID(Crc32::HashString(name));
}

const PropertyDescriptor* DynamicPropertiesSet::FindPropertyWithHint(uint32_t propertyID, uint8_t* hint) const {
    if (!m_layout)
        return nullptr;
    if (*hint < m_layout->GetCount() && m_layout->GetAt(*hint)->propertyID == propertyID)
        return m_layout->GetAt(*hint);
    for (uint32_t i = 0; i < m_layout->GetCount(); ++i) {
        if (m_layout->GetAt(i)->propertyID == propertyID) {
            *hint = uint8_t(i);
            return m_layout->GetAt(i);
        }
    }
    return nullptr;
}

void* DynamicPropertiesSet::GetValueAddress(const PropertyDescriptor* descriptor) const {
    return static_cast<char*>(m_data) + ((descriptor->location >> 5) & 0x7FF);
}

void* DynamicPropertiesSet::GetValue(uint32_t propertyID) const {
    const PropertyDescriptor* descriptor = FindByID(propertyID);
    return descriptor ? GetValueAddress(descriptor) : nullptr;
}

void* DynamicPropertiesSet::GetValue(const char* name) const {
    const PropertyDescriptor* descriptor = FindPropertyByName(name);
    return descriptor ? GetValueAddress(descriptor) : nullptr;
}

void DynamicPropertiesSet::ReadValue(const PropertyDescriptor* descriptor, void* destination) const {
    descriptor->GetTypeInfo().CopyValue(GetValueAddress(descriptor), destination);
}

void DynamicPropertiesSet::WriteValue(const PropertyDescriptor* descriptor, const void* source) {
    descriptor->GetTypeInfo().CopyValue(source, GetValueAddress(descriptor));
}

const PropertyDescriptor* DynamicPropertiesSet::Begin() const {
    return m_layout && m_layout->GetCount() ? m_layout->GetAt(0) : nullptr;
}
const PropertyDescriptor* DynamicPropertiesSet::End() const {
    return m_layout && m_layout->GetCount() ? m_layout->GetAt(0) + m_layout->GetCount() : nullptr;
}

bool DynamicPropertiesSet::Assign(const DynamicPropertiesSet& other) {
    Clear();
    if (!other.m_layout)
        return true;
    // The copy takes no ownership, so it needs descriptors of its own without it.
    bool owns = false;
    for (const PropertyDescriptor& d : other.m_layout->m_descriptors)
        owns = owns || (d.flags & PropertyDescriptor::kOwnsPointer) != 0;
    DynamicPropertyLayout* layout = nullptr;
    if (GetOwnerOffset() == other.GetOwnerOffset() && !owns) {
        layout = other.m_layout;
        layout->AddReference();
    } else {
        layout = DynamicPropertyLayout::Create(false);
        if (!layout || !layout->m_descriptors.Reserve(other.m_layout->GetCount())) {
            if (layout)
                layout->Release();
            return false;
        }
        for (const PropertyDescriptor& d : other.m_layout->m_descriptors) {
            PropertyDescriptor copy = d;
            copy.flags = (copy.flags | kDescriptorFlags) & ~PropertyDescriptor::kOwnsPointer;
            copy.location = (d.location & 0x3FFFFu) | (GetOwnerOffset() << PropertyDescriptor::kLocOffsetShift);
            layout->m_descriptors.PushBack(copy);
        }
        layout->m_dataSize = other.m_layout->m_dataSize;
    }
    void* block = AllocateData(layout->m_dataSize);
    if (layout->m_dataSize && !block) {
        layout->Release();
        return false;
    }
    m_layout = layout;
    m_data = block;
    for (const PropertyDescriptor& d : layout->m_descriptors) {
        const PropertyTypeInfo info = d.GetTypeInfo();
        void* to = GetValueAddress(&d);
        info.ConstructValue(to);
        info.CopyValue(other.GetValueAddress(&d), to);
    }
    if (layout != other.m_layout)
        Intern();
    return true;
}

bool DynamicPropertiesSet::HandOverOwnedTo(DynamicPropertiesSet& to) {
    if (m_layout) {
        for (const PropertyDescriptor& d : m_layout->m_descriptors) {
            if (!(d.flags & PropertyDescriptor::kOwnsPointer))
                continue;
            const PropertyDescriptor* named = to.FindByID(d.propertyID);
            if (!named || !to.AddPropertyFlags(named, PropertyDescriptor::kOwnsPointer)) {
                to.Empty(false);
                return false;
            }
        }
    }
    Empty(false);
    return true;
}

void DynamicPropertiesSet::Empty(bool releaseOwned) {
    if (m_layout && m_data) {
        for (const PropertyDescriptor& d : m_layout->m_descriptors) {
            const PropertyTypeInfo info = d.GetTypeInfo();
            void* value = GetValueAddress(&d);
            if (releaseOwned && (d.flags & PropertyDescriptor::kOwnsPointer))
                info.ReleaseOwnedPointers(value);
            info.DestroyValue(value);
        }
    }
    System::Memory::FreeBlock(m_data);
    m_data = nullptr;
    if (m_layout)
        m_layout->Release();
    m_layout = nullptr;
}

void DynamicPropertiesSet::Detach() {
    if (!m_layout || !m_data)
        return;
    for (const PropertyDescriptor& d : m_layout->m_descriptors)
        d.GetTypeInfo().DetachValue(GetValueAddress(&d));
}

// Reflection of the set itself: a value class whose dynamic-properties member
// is itself, at offset 0.
namespace {

void DestructSet(void* object) { static_cast<DynamicPropertiesSet*>(object)->~DynamicPropertiesSet(); }
void DetachSet(void* object) { static_cast<DynamicPropertiesSet*>(object)->Detach(); }
// Fast loads always read through a BinaryStream.
void LoadSet(void* object, BinaryReadStream* stream) {
    static_cast<BinaryStream*>(stream)->ReadDynamicProperties(static_cast<DynamicPropertiesSet*>(object));
}
void* CloneSet(const void* source, void* destination) {
    if (!destination) {
        destination = Engine::AllocateObjectStorage(sizeof(DynamicPropertiesSet), alignof(DynamicPropertiesSet));
        if (!destination)
            return nullptr;
        return new (destination) DynamicPropertiesSet(*static_cast<const DynamicPropertiesSet*>(source));
    }
    static_cast<DynamicPropertiesSet*>(destination)->Assign(*static_cast<const DynamicPropertiesSet*>(source));
    return destination;
}
Object* CreateSet(ObjectID, void* memory) {
    if (!memory)
        memory = Engine::AllocateObjectStorage(sizeof(DynamicPropertiesSet), alignof(DynamicPropertiesSet));
    return memory ? reinterpret_cast<Object*>(new (memory) DynamicPropertiesSet()) : nullptr;
}

constinit ClassDescriptor g_setDescriptor = [] {
    ClassDescriptor d = Engine::DescribeClass<Object>("DynamicPropertiesSet", ClassDescriptor::kValueClass,
                                                      ClassDescriptor::kAbstract);
    d.classID = DynamicPropertiesSet::kClassID;
    d.classFlags = ClassDescriptor::kDynamicProperties | ClassDescriptor::kNoIdentity;
    d.dynamicPropertiesOffset = 0;
    d.objectSize = uint32_t(sizeof(DynamicPropertiesSet));
    d.alignment = uint32_t(alignof(DynamicPropertiesSet));
    d.create = &CreateSet;
    d.clone = &CloneSet;
    d.destruct = &DestructSet;
    d.detach = &DetachSet;
    d.loadBinary = &LoadSet;
    return d;
}();

} // namespace

ClassDescriptor* DynamicPropertiesSet::GetStaticClassDescriptor() { return &g_setDescriptor; }
void DynamicPropertiesSet::RegisterClass() { ClassManager::RegisterClass(&g_setDescriptor); }
