#pragma once
// The uniform factory and descriptor builders of reflected classes. A class's
// descriptor is built where the class is defined, as a constant:
//   ClassDescriptor Node::s_classDescriptor = DescribeClass<Node>("Node", ManagedObject::kClassID);

#include "engine/object/classdescriptor.h"
#include "engine/object/managedobject.h"
#include "engine/object/objectmanager.h"
#include "kestle/memory/memalloc.h"

#include <new>
#include <type_traits>

namespace Engine {

// Object storage of the class's size and alignment from the allocator chosen
// for them, the default heap preferred. Null when the heap is exhausted.
void* AllocateObjectStorage(size_t size, size_t alignment);

template <typename T>
Object* CreateInstance(ObjectID id, void* memory) {
    if (!memory) {
        memory = AllocateObjectStorage(sizeof(T), alignof(T));
        if (!memory)
            return nullptr;
    }
    if constexpr (std::is_base_of_v<ManagedObject, T>) {
        if (id != 0)
            ObjectManager::Get()->AddCreatedObject(memory, id);
        T* object = new (memory) T();
        if (id != 0)
            ObjectManager::Get()->RegisterObject(object, id);
        return object;
    } else {
        return new (memory) T();
    }
}

template <typename T>
void DestructInstance(void* object) {
    static_cast<T*>(object)->~T();
}

inline void DetachInstance(void* object) { static_cast<Object*>(object)->Detach(); }

template <typename T>
constexpr ClassDescriptor DescribeClass(const char* name, ClassID baseID, uint32_t flags = 0,
                                        PropertyDescriptor* properties = nullptr, uint32_t propertyCount = 0,
                                        const EnumDescriptor* enums = nullptr, uint32_t enumCount = 0,
                                        uint32_t version = 0) {
    const bool abstract = (flags & ClassDescriptor::kAbstract) != 0;
    return ClassDescriptor{
        .properties = properties,
        .propertyCount = propertyCount,
        .enums = enums,
        .enumCount = enumCount,
        .functions = nullptr,
        .functionCount = 0,
        .groups = nullptr,
        .groupCount = 0,
        .name = name,
        .baseClassID = baseID,
        .classID = T::kClassID,
        .objectSize = uint32_t(sizeof(T)),
        .classFlags = flags,
        .dynamicPropertiesOffset = 0,
        .memberGapTotal = -1,
        .flaggedProperty = nullptr,
        .baseDescriptor = nullptr,
        .classVersion = version,
        .versionTable = nullptr,
        .versionCount = 0,
        .classIndex = 0,
        .treeEntry = ClassDescriptor::kUnnumbered,
        .treeExit = ClassDescriptor::kUnnumbered,
        .create = abstract ? nullptr : &CreateInstance<T>,
        .serialize = nullptr,
        .clone = nullptr,
        .reserved = nullptr,
        .loadBinary = nullptr,
        .alignment = abstract ? 0u : uint32_t(alignof(T)),
        .initialise = nullptr,
        .destruct = &DestructInstance<T>,
        .detach = &DetachInstance,
    };
}

// Value classes reach their copy, destruction and detach through the descriptor.
template <typename T>
void* CloneValue(const void* source, void* destination) {
    if (!destination) {
        destination = AllocateObjectStorage(sizeof(T), alignof(T));
        if (!destination)
            return nullptr;
        return new (destination) T(*static_cast<const T*>(source));
    }
    *static_cast<T*>(destination) = *static_cast<const T*>(source);
    return destination;
}

// A value class's detach releases its contents: the value is reset to a default one.
template <typename T>
void DetachValue(void* object) {
    *static_cast<T*>(object) = T();
}

template <typename T>
constexpr ClassDescriptor DescribeValueClass(const char* name, uint32_t flags = 0,
                                             PropertyDescriptor* properties = nullptr, uint32_t propertyCount = 0,
                                             uint32_t version = 0) {
    ClassDescriptor d = DescribeClass<Object>(name, ClassDescriptor::kValueClass, flags | ClassDescriptor::kAbstract,
                                              properties, propertyCount, nullptr, 0, version);
    d.classID = T::kClassID;
    d.objectSize = uint32_t(sizeof(T));
    d.alignment = uint32_t(alignof(T));
    d.clone = &CloneValue<T>;
    d.destruct = &DestructInstance<T>;
    d.detach = &DetachValue<T>;
    d.classFlags = flags;
    return d;
}

} // namespace Engine
