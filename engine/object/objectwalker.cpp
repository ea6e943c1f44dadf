#include "engine/object/objectwalker.h"

#include "engine/object/classdescriptor.h"
#include "engine/object/classmanager.h"
#include "engine/object/dynamicpropertiesset.h"
#include "engine/object/handlecontainer.h"
#include "engine/object/object.h"
#include "engine/object/propertydescriptor.h"
#include "kestle/containers/bigarray.h"
#include "kestle/containers/smallarray.h"
#include "kestle/memory/engineallocators.h"
#include "kestle/memory/memalloc.h"

#include <Judy.h>

namespace {

// The visited set's nodes come from the default heap while this is alive.
class DefaultJudyHeap {
public:
    DefaultJudyHeap() { System::Memory::SetThreadJudyAllocator(System::Memory::DefaultHeap); }
    ~DefaultJudyHeap() { System::Memory::ResetThreadJudyAllocator(); }
    DefaultJudyHeap(const DefaultJudyHeap&) = delete;
    DefaultJudyHeap& operator=(const DefaultJudyHeap&) = delete;
};

// Which report and follow bits a link of this type and these flags belongs to.
void LinkBits(uint32_t type, uint32_t propertyFlags, uint8_t* report, uint8_t* follow) {
    bool owned = false, reference = false;
    switch (type) {
    case kTypeObject:
    case kTypeBaseObject: owned = true; break;
    case kTypeObjectPtr:
    case kTypeBaseObjectPtr: owned = (propertyFlags & PropertyDescriptor::kOwnsPointer) != 0; break;
    case kTypeReference:
        owned = (propertyFlags & PropertyDescriptor::kOwnsReference) != 0;
        reference = !owned;
        break;
    default: break; // handles and sloppy handles
    }
    if (owned) {
        *report = ObjectWalker::kReportOwned;
        *follow = ObjectWalker::kFollowOwned;
    } else if (reference) {
        *report = ObjectWalker::kReportReferences;
        *follow = ObjectWalker::kFollowReferences;
    } else {
        *report = ObjectWalker::kReportLinks;
        *follow = ObjectWalker::kFollowLinks;
    }
}

} // namespace

ObjectWalker::~ObjectWalker() { ForgetVisits(); }

void ObjectWalker::ForgetVisits() {
    if (!m_visited)
        return;
    DefaultJudyHeap heap;
    Judy1FreeArray(&m_visited, PJE0);
    m_visited = nullptr;
}

bool ObjectWalker::HasVisited(const void* object) const {
    return object && Judy1Test(m_visited, Word_t(object), PJE0) == 1;
}

bool ObjectWalker::MarkVisited(const void* object) {
    DefaultJudyHeap heap;
    return Judy1Set(&m_visited, Word_t(object), PJE0) == 1;
}

void ObjectWalker::Walk(void* root) {
    if (root)
        WalkObject(root, static_cast<Object*>(root)->GetClassID());
    if (m_forgetVisits)
        ForgetVisits();
}

void ObjectWalker::WalkAs(void* object, ClassID classID) {
    WalkObject(object, classID);
    if (m_forgetVisits)
        ForgetVisits();
}

void ObjectWalker::AfterValue(void*, void*, const PropertyDescriptor*, int32_t) {}
void ObjectWalker::EndArray(void*, void*, const PropertyDescriptor*) {}
bool ObjectWalker::BeginArray(void*, void*, const PropertyDescriptor*) { return true; }
void ObjectWalker::OnAlreadyVisited(void*, void*, const PropertyDescriptor*, int32_t) {}

void ObjectWalker::WalkObject(void* object, ClassID classID) {
    if (!object)
        return;
    MarkVisited(object);
    const ClassDescriptor* descriptor = ClassManager::FindClass(classID);
    // Classes with a virtual table are walked as what the object really is.
    if (descriptor && descriptor->baseClassID != ClassDescriptor::kValueClass)
        descriptor = ClassManager::FindClass(static_cast<Object*>(object)->GetClassID());
    for (; descriptor; descriptor = descriptor->baseDescriptor) {
        for (uint32_t i = 0; i < descriptor->propertyCount; ++i) {
            const PropertyDescriptor* property = &descriptor->properties[i];
            VisitProperty(object, property->GetRawAddress(object), property);
        }
        if ((descriptor->classFlags & ClassDescriptor::kDynamicProperties) && descriptor->dynamicPropertiesOffset) {
            auto* set = reinterpret_cast<DynamicPropertiesSet*>(static_cast<char*>(object) +
                                                                descriptor->dynamicPropertiesOffset);
            for (uint32_t i = 0, n = set->GetCount(); i < n; ++i) {
                const PropertyDescriptor* property = set->Begin() + i;
                VisitProperty(object, set->GetValueAddress(property), property);
            }
        }
    }
}

void ObjectWalker::VisitObjectValue(void* owner, void* slot, const PropertyDescriptor* property, int32_t index) {
    const uint32_t type = property->GetValueType();
    void* target = slot;
    bool followable = true;
    if (PropertyTypeTable::IsHandleKind(type)) {
        if (m_followHandles)
            target = slot ? (*static_cast<HandleContainer**>(slot))->Read() : nullptr;
        else
            followable = false;
    } else if (type == kTypeObjectPtr || type == kTypeBaseObjectPtr) {
        target = slot ? *static_cast<void**>(slot) : nullptr;
    }
    if (followable && target && HasVisited(target)) {
        OnAlreadyVisited(owner, target, property, index);
        return;
    }
    uint8_t report = 0, follow = 0;
    LinkBits(type, property->flags, &report, &follow);
    if (!(m_flags & report) || !OnValue(owner, target, property, index))
        return;
    if (followable && target && (m_flags & follow))
        WalkObject(target, property->valueClassID);
    AfterValue(owner, target, property, index);
}

void ObjectWalker::VisitProperty(void* owner, void* raw, const PropertyDescriptor* property) {
    if (!raw)
        return;
    const uint32_t type = property->GetType();
    const bool objectLike = PropertyTypeTable::IsObjectKind(property->GetValueType()) && !property->IsBitField();
    if (PropertyTypeTable::IsArrayKind(type)) {
        char* data;
        uint32_t count;
        if (type == kTypeSmallArray) {
            data = static_cast<char*>(static_cast<SmallArray<void>*>(raw)->GetData());
            count = static_cast<SmallArray<void>*>(raw)->GetSize();
        } else if (type == kTypeBigArray) {
            data = static_cast<char*>(static_cast<BigArray<void>*>(raw)->GetData());
            count = static_cast<BigArray<void>*>(raw)->GetSize();
        } else {
            data = static_cast<char*>(raw);
            count = property->GetStaticCount();
        }
        if (!BeginArray(owner, data, property))
            return;
        const uint32_t elementSize = property->GetElementSize();
        if (data && elementSize) {
            for (uint32_t i = 0; i < count; ++i) {
                void* element = data + size_t(i) * elementSize;
                if (objectLike)
                    VisitObjectValue(owner, element, property, int32_t(i));
                else if ((m_flags & kReportValues) && OnValue(owner, element, property, int32_t(i)))
                    AfterValue(owner, element, property, int32_t(i));
            }
        }
        EndArray(owner, data, property);
        return;
    }
    if (objectLike) {
        VisitObjectValue(owner, raw, property, -1);
        return;
    }
    if ((m_flags & kReportValues) && OnValue(owner, raw, property, -1))
        AfterValue(owner, raw, property, -1);
}
