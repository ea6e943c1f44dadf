#pragma once
// Kit shapes are reference counted: a new shape holds one reference, and the last
// RemoveReference destroys it. A shape made by Create lives in kit memory and is freed
// there; a shape built on the stack or as a member is only destroyed by its owner.

#include "platform/physkit/threadmemory.h"

#include <cstdint>
#include <new>
#include <utility>

namespace PhysKit {

enum class ShapeType : int32_t {
    Sphere = 0,
    Box = 1,
    Capsule = 2,
    Triangle = 3,
    List = 4,
};

class Shape {
public:
    virtual ~Shape() = default;
    Shape(const Shape&) = delete;
    Shape& operator=(const Shape&) = delete;

    ShapeType GetType() const { return m_type; }
    int32_t GetReferenceCount() const { return m_referenceCount; }
    void AddReference() const { ++m_referenceCount; }
    // At zero the shape is destroyed, and freed when it came from Create.
    void RemoveReference() const;
    uint64_t m_userData = 0;

protected:
    explicit Shape(ShapeType type) : m_type(type) {}

private:
    template <typename T, typename... Args>
    friend T* Create(Args&&... args);

    ShapeType m_type;
    mutable int32_t m_referenceCount = 1;
    uint32_t m_memorySize = 0; // bytes in kit memory; 0 when the shape is not the kit's to free
};

// A shape of type T in kit memory, holding one reference; null when memory fails.
template <typename T, typename... Args>
T* Create(Args&&... args) {
    void* block = KitAllocate(sizeof(T));
    if (block == nullptr)
        return nullptr;
    T* shape = new (block) T(std::forward<Args>(args)...);
    shape->m_memorySize = sizeof(T);
    return shape;
}

} // namespace PhysKit
