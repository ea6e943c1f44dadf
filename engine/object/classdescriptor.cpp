#include "engine/object/classdescriptor.h"

#include "engine/object/classmanager.h"
#include "kestle/memory/memalloc.h"

#include <algorithm>

uint32_t ClassDescriptor::FindVersion(ClassID id) const {
    for (uint32_t i = 0; i < versionCount; ++i)
        if (versionTable[i].classID == id)
            return versionTable[i].version;
    return 0;
}

const PropertyDescriptor* ClassDescriptor::FindOwnProperty(uint32_t propertyID) const {
    for (uint32_t i = 0; i < propertyCount; ++i)
        if (properties[i].propertyID == propertyID)
            return &properties[i];
    return nullptr;
}

int32_t ClassDescriptor::GetMemberGapTotal() {
    if (memberGapTotal != -1)
        return memberGapTotal;
    int32_t total = baseDescriptor ? baseDescriptor->GetMemberGapTotal() : 0;
    if (propertyCount == 0) {
        memberGapTotal = total;
        return total;
    }
    // Own stored members by byte offset.
    const PropertyDescriptor** sorted = static_cast<const PropertyDescriptor**>(
        System::Memory::AllocateArray(propertyCount, sizeof(PropertyDescriptor*), nullptr));
    if (!sorted)
        return total;  // not cached: asked again later
    uint32_t count = 0;
    for (uint32_t i = 0; i < propertyCount; ++i)
        if (!(properties[i].flags & PropertyDescriptor::kNoStorage))
            sorted[count++] = &properties[i];
    std::stable_sort(sorted, sorted + count, [](const PropertyDescriptor* a, const PropertyDescriptor* b) {
        return a->GetByteOffset() < b->GetByteOffset();
    });
    uint32_t end = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const PropertyDescriptor* p = sorted[i];
        const uint32_t offset = p->GetByteOffset();
        uint32_t size;
        if (p->IsBitField()) {
            // Bit-fields sharing one storage unit count once.
            if (i > 0 && sorted[i - 1]->IsBitField() && sorted[i - 1]->GetByteOffset() == offset)
                continue;
            size = p->GetBitFieldUnit();
        } else {
            const uint32_t type = p->GetType();
            if (type == kTypeStaticArray)
                size = p->GetElementSize() * p->GetStaticCount();
            else if (type == kTypeBigArray)
                size = uint32_t(sizeof(void*) + 8);
            else if (type == kTypeSmallArray)
                size = uint32_t(sizeof(void*) + 8);
            else
                size = p->GetElementSize();
        }
        if (i > 0)
            total += int32_t(offset) - int32_t(end);
        end = offset + size;
    }
    System::Memory::FreeBlock(sorted);
    memberGapTotal = total;
    return total;
}

bool ClassDescriptor::FindInlinedProperty(uint32_t propertyID, InlinedMatch* match) const {
    for (const ClassDescriptor* c = this; c; c = c->baseDescriptor) {
        for (uint32_t i = 0; i < c->propertyCount; ++i) {
            const PropertyDescriptor& outer = c->properties[i];
            if (!(outer.flags & PropertyDescriptor::kInlined))
                continue;
            const uint32_t type = outer.GetValueType();
            if (type < kTypeObject || type > kTypeBaseObject)
                continue;
            const ClassDescriptor* inner = ClassManager::FindClass(outer.valueClassID);
            for (; inner; inner = inner->baseDescriptor) {
                if (const PropertyDescriptor* p = inner->FindOwnProperty(propertyID)) {
                    match->inner = p;
                    match->outer = &outer;
                    return true;
                }
            }
        }
    }
    return false;
}
