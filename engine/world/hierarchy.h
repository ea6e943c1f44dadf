#pragma once
// The node that ties an entity into the parent/child transform tree: its matrix
// relative to the parent, how the parent's matrix is applied, its first child,
// next sibling and parent link. Owner, child and sibling are not owned. The
// owner's world matrix lives in the entity; the node moves it.

#include "engine/object/classdescriptor.h"
#include "engine/world/hierarchyhandle.h"
#include "engine/object/propertydescriptor.h"
#include "system/math/crc32.h"
#include "system/math/matrix44.h"

#include <cstdint>

class Entity;

// How the parent matrix is applied; other values leave the owner unmoved.
enum HierarchyConstraint : int32_t {
    HierarchyConstraint_ALL = 0,
    HierarchyConstraint_POSITION = 1,
    HierarchyConstraint_ROTATION = 2,
    HierarchyConstraint_POSITION_FROM_CHILD = 3,
};

class alignas(16) Hierarchy {
public:
    static constexpr ClassID kClassID = Crc32::HashStringConst("Hierarchy");
    static ClassDescriptor s_classDescriptor;
    static ClassDescriptor* GetStaticClassDescriptor() { return &s_classDescriptor; }
    static void RegisterClass();

    Hierarchy();
    Hierarchy(const Hierarchy&) = delete;
    Hierarchy& operator=(const Hierarchy&) = delete;
    ~Hierarchy() = default;

    // The factory's construction step: registers the id first when one is given;
    // null memory gives null.
    static Hierarchy* Construct(void* memory, ObjectID id);
    // Releases Father; the memory stays with whoever allocated it.
    void Destroy() { m_father.Destroy(); }
    // Into the target, or a newly allocated node. Child and Sibling are not copied.
    Hierarchy* Clone(Hierarchy* target) const;

    // Sets the owner's world matrix from the parent's by the constraint, then
    // carries it down to every child, depth first.
    void ApplyParentMatrix(const zefMatrix44& parent);
    // The owner's world matrix brought up to date from the parent link.
    static const zefMatrix44& GetWorldMatrix(Entity* owner);

    const zefMatrix44& GetLocalMatrix() const { return m_localMatrix; }
    void SetLocalMatrix(const zefMatrix44& m) { m_localMatrix = m; }
    Entity* GetOwner() const { return m_owner; }
    void SetOwner(Entity* owner) { m_owner = owner; }
    int32_t GetConstraint() const { return m_constraint; }
    void SetConstraint(int32_t constraint) { m_constraint = constraint; }
    Entity* GetChild() const { return m_child; }
    void SetChild(Entity* child) { m_child = child; }
    Entity* GetSibling() const { return m_sibling; }
    void SetSibling(Entity* sibling) { m_sibling = sibling; }
    HierarchyHandle& GetFather() { return m_father; }
    const HierarchyHandle& GetFather() const { return m_father; }

    static PropertyDescriptor s_properties[6];

private:
    zefMatrix44 m_localMatrix;
    Entity* m_owner = nullptr;
    int32_t m_constraint = HierarchyConstraint_ALL;
    Entity* m_child = nullptr;
    Entity* m_sibling = nullptr;
    HierarchyHandle m_father;
};
