#pragma once
// Properties an object carries beyond its class's members: a shared layout of
// descriptors and an owned block of values. Sets with equal descriptor lists
// share one layout through a global registry; a shared layout is never changed,
// a set that adds to it first takes its own copy.
//
// A value sits at data + location bits 5-15, so a set holds at most 2048 bytes
// of values: an addition past that, or of a type without a size, is refused.

#include "engine/object/propertydescriptor.h"
#include "kestle/containers/countedobject.h"
#include "kestle/containers/smallarray.h"

#include <cstdint>

class DynamicPropertyLayout : public Kestle::CountedObject {
public:
    // Made empty with one reference and entered in the registry (unless enter is
    // false); null when out of memory.
    static DynamicPropertyLayout* Create(bool enter = true);
    ~DynamicPropertyLayout() override = default;

    // Drops one reference; the last one takes the layout out of the registry and
    // destroys it. Counts reach zero only under the registry lock, so interning
    // never revives a dying layout.
    void Release();

    // Linear search of this list (no base classes).
    const PropertyDescriptor* FindByID(uint32_t propertyID) const;
    uint32_t GetCount() const { return m_descriptors.GetSize(); }
    const PropertyDescriptor* GetAt(uint32_t index) const { return &m_descriptors[index]; }
    // Values laid out one behind the other at their alignments, then rounded up
    // to the alignment of extra when given.
    uint32_t GetDataSize(const PropertyTypeInfo* extra = nullptr) const;
    uint32_t GetStoredDataSize() const { return m_dataSize; }
    bool Equals(const DynamicPropertyLayout& other) const;

    static uint32_t GetRegisteredCount();

private:
    friend class DynamicPropertiesSet;
    DynamicPropertyLayout() = default;

    SmallArray<PropertyDescriptor> m_descriptors;
    uint32_t m_dataSize = 0;
};

// The list a typed block's values are described by.
using PropertyList = DynamicPropertyLayout;

class DynamicPropertiesSet {
public:
    static constexpr ClassID kClassID = 0x1E90E7ACu;
    static constexpr uint32_t kDescriptorFlags = 0x2000401u;
    static constexpr uint32_t kMaxDataSize = 2048;
    static constexpr uint32_t kOwnerOffsetMask = 0x3FFFFFFFu;
    static constexpr uint32_t kKeptOwnerBit = 0x40000000u;

    DynamicPropertiesSet() = default;
    DynamicPropertiesSet(const DynamicPropertiesSet& other) { Assign(other); }
    DynamicPropertiesSet& operator=(const DynamicPropertiesSet& other) {
        if (&other != this)
            Assign(other);
        return *this;
    }
    ~DynamicPropertiesSet() { Clear(); }

    // Null (set unchanged) when the value would pass 2048 bytes, the type has no
    // size, or memory runs out.
    const PropertyDescriptor* AddProperty(uint32_t propertyID, ClassID valueClassID, uint32_t typeWord,
                                          uint32_t descriptorFlags);
    const PropertyDescriptor* AddProperty(const char* name, ClassID valueClassID, uint32_t typeWord,
                                          uint32_t descriptorFlags);
    // Adds flags to one of this set's descriptors; a layout other sets share is
    // copied first. The descriptor as it now stands, or null (set unchanged) when
    // it is not this set's or memory runs out.
    const PropertyDescriptor* AddPropertyFlags(const PropertyDescriptor* descriptor, uint32_t flags);
    const PropertyDescriptor* FindByID(uint32_t propertyID) const {
        return m_layout ? m_layout->FindByID(propertyID) : nullptr;
    }
    const PropertyDescriptor* FindPropertyByName(const char* name) const;
    // Tries the descriptor at *hint first; a scan stores the position found.
    const PropertyDescriptor* FindPropertyWithHint(uint32_t propertyID, uint8_t* hint) const;
    // Null when the set has no such property.
    void* GetValue(uint32_t propertyID) const;
    void* GetValue(const char* name) const;
    void* GetValueAddress(const PropertyDescriptor* descriptor) const;
    void ReadValue(const PropertyDescriptor* descriptor, void* destination) const;
    void WriteValue(const PropertyDescriptor* descriptor, const void* source);

    const PropertyDescriptor* Begin() const;
    const PropertyDescriptor* End() const;
    uint32_t GetCount() const { return m_layout ? m_layout->GetCount() : 0; }

    // False when memory ran out (this set is then empty). Pointers are copied as
    // they are: objects that other owns (flag 0x200) are named by the copy, not
    // owned by it, so that each is deleted once.
    bool Assign(const DynamicPropertiesSet& other);
    // Moves the ownership of this set's objects to `to`, a copy of this set made by
    // Assign and possibly grown since, then empties this set without releasing
    // them. False when memory runs out: this set is unchanged and `to` is emptied
    // without releasing anything, so that no object is deleted twice.
    bool HandOverOwnedTo(DynamicPropertiesSet& to);
    void Clear() { Empty(true); }
    void Detach();
    // Empties the four words without releasing anything; bit 30 of the last stays.
    DynamicPropertiesSet& Reset() {
        m_layout = nullptr;
        m_data = nullptr;
        m_handler = nullptr;
        m_ownerOffset &= kKeptOwnerBit;
        return *this;
    }

    // Exchanges layouts and blocks; each set keeps its owner offset.
    void SwapContents(DynamicPropertiesSet& other) {
        DynamicPropertyLayout* layout = m_layout;
        void* data = m_data;
        m_layout = other.m_layout;
        m_data = other.m_data;
        other.m_layout = layout;
        other.m_data = data;
    }

    uint32_t GetOwnerOffset() const { return m_ownerOffset & kOwnerOffsetMask; }
    void SetOwnerOffset(uint32_t offset) {
        m_ownerOffset = (m_ownerOffset & ~kOwnerOffsetMask) | (offset & kOwnerOffsetMask);
    }
    DynamicPropertyLayout* GetLayout() const { return m_layout; }
    void* GetData() const { return m_data; }
    void** GetDataWord() { return &m_data; }
    uint32_t GetDataSize() const { return m_layout ? m_layout->m_dataSize : 0; }

    static void RegisterClass();
    static ClassDescriptor* GetStaticClassDescriptor();

private:
    void Empty(bool releaseOwned);
    void Intern();
    bool MakeLayoutOwn();

    DynamicPropertyLayout* m_layout = nullptr;
    // The body has the shape of an indirect-property holder: the block pointer
    // second, then the change-handler word (left alone here) and the owner offset.
    void* m_data = nullptr;
    void* m_handler = nullptr;
    uint32_t m_ownerOffset = 0;
};

// Names under which other code reaches the same body and accessors.
using TypedBlock = DynamicPropertiesSet;
namespace PropertyAccess {
// Value address of a list property inside a typed block: data + location bits 5-15.
inline void* GetMemberAddress(const TypedBlock& block, const PropertyDescriptor* descriptor) {
    return static_cast<char*>(block.GetData()) + ((descriptor->location >> 5) & 0x7FF);
}
} // namespace PropertyAccess
