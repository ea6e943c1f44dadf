#pragma once
// A typed view of one dynamic array property (SmallArray or BigArray) through
// which arrays of any element type are resized, edited and copied. Elements
// that own something (handles, references, texts, embedded objects, generic
// stand-ins, owned pointers) are built and released by their kind; plain
// elements move as bytes. The view owns nothing and must not outlive the array.

#include "engine/object/propertytypeinfo.h"

#include <cstdint>

// The address of a SmallArray (small = true) or a BigArray.
struct ArrayRef {
    void* array;
    bool small;

    uint32_t Count() const;
    void* Data() const;
    bool Reserve(uint32_t n, uint32_t elementSize);
    // Sets the count without building elements, growing the storage first.
    bool SetCountUninit(uint32_t n, uint32_t elementSize);
    // Opens an unbuilt slot at index (<= count).
    bool InsertGap(uint32_t index, uint32_t elementSize);
    void RemoveOrdered(uint32_t index, uint32_t elementSize);
    // Ordered or unordered as the array's own flag says.
    void Remove(uint32_t index, uint32_t elementSize);
    void ForceCount(uint32_t n);
    void FreeStorage();
};

class PropertyArrayAccessor {
public:
    static constexpr uint8_t kGenericElements = 0x1;
    static constexpr uint8_t kOwnsPointees = 0x2;

    PropertyArrayAccessor(ArrayRef array, PropertyTypeInfo info, bool ownsPointees);
    // The form of the array type: 29 SmallArray, 24 BigArray.
    PropertyArrayAccessor(void* array, PropertyTypeInfo info, bool ownsPointees)
        : PropertyArrayAccessor(ArrayRef{array, info.GetType() == kTypeSmallArray}, info, ownsPointees) {}

    uint32_t Count() const { return m_array.Count(); }
    void* ElementAddress(uint32_t index) const {
        return static_cast<char*>(m_array.Data()) + size_t(index) * m_elementSize;
    }
    uint32_t GetElementSize() const { return m_elementSize; }
    PropertyTypeInfo GetElementTypeInfo() const { return m_info.GetElementTypeInfo(); }

    // False (array unchanged) when the storage cannot grow or the element has no size.
    bool Resize(uint32_t n);
    // Index used (min(index, count)), or -1 when the array cannot grow.
    int32_t InsertAt(uint32_t index);
    int32_t Append() { return InsertAt(Count()); }
    // The slot that now holds the element after the removed one.
    void* RemoveAt(uint32_t index);
    void Swap(uint32_t i, uint32_t j);
    void Clear();
    bool Assign(const PropertyArrayAccessor& source);
    // GenericObject elements only; -1 when none (and for other element kinds).
    int32_t FindByFatherID(ObjectID fatherID, uint32_t start) const;
    void ConstructElement(uint32_t index);
    void DestroyElement(uint32_t index);

    uintptr_t context = 0;

private:
    enum class Kind { Generic, Handle, Reference, String, LString, BaseObject, Pointer, Raw };
    void Build(void* element) const;
    void Release(void* element) const;

    uint8_t m_flags = 0;
    ArrayRef m_array;
    PropertyTypeInfo m_info;
    Kind m_kind = Kind::Raw;
    uint32_t m_elementSize = 0;
};
