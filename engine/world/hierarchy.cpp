#include "engine/world/hierarchy.h"

#include "engine/object/classfactory.h"
#include "engine/object/classmanager.h"
#include "engine/world/entity.h"
#include "engine/object/initializer.h"
#include "engine/object/objectmanager.h"
#include "kestle/memory/memalloc.h"

#include <cstddef>
#include <new>

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace {

constexpr EnumValue kConstraintValues[] = {
    {"HierarchyConstraint_ALL", HierarchyConstraint_ALL, Crc32::HashStringConst("HierarchyConstraint_ALL")},
    {"HierarchyConstraint_POSITION", HierarchyConstraint_POSITION,
     Crc32::HashStringConst("HierarchyConstraint_POSITION")},
    {"HierarchyConstraint_ROTATION", HierarchyConstraint_ROTATION,
     Crc32::HashStringConst("HierarchyConstraint_ROTATION")},
    {"HierarchyConstraint_POSITION_FROM_CHILD", HierarchyConstraint_POSITION_FROM_CHILD,
     Crc32::HashStringConst("HierarchyConstraint_POSITION_FROM_CHILD")},
};
constexpr EnumDescriptor kConstraintEnum = {kConstraintValues, 4, Crc32::HashStringConst("HierarchyConstraint"),
                                            "HierarchyConstraint"};

Object* CreateHierarchy(ObjectID id, void* memory) {
    // The node has no virtual table: the factory hands it back as untyped storage.
    return reinterpret_cast<Object*>(Hierarchy::Construct(memory, id));
}
void* CloneHierarchy(const void* source, void* destination) {
    return static_cast<const Hierarchy*>(source)->Clone(static_cast<Hierarchy*>(destination));
}
void DestroyHierarchy(void* object) { static_cast<Hierarchy*>(object)->Destroy(); }
void DetachNothing(void*) {}

constexpr ClassDescriptor DescribeHierarchy() {
    ClassDescriptor d = Engine::DescribeClass<Object>("Hierarchy", ClassDescriptor::kValueClass,
                                                      ClassDescriptor::kAbstract, Hierarchy::s_properties, 6,
                                                      &kConstraintEnum, 1);
    d.classID = Hierarchy::kClassID;
    d.objectSize = uint32_t(sizeof(Hierarchy));
    d.alignment = uint32_t(alignof(Hierarchy));
    d.classFlags = 0;
    d.create = &CreateHierarchy;
    d.clone = &CloneHierarchy;
    d.destruct = &DestroyHierarchy;
    d.detach = &DetachNothing;
    return d;
}

} // namespace

PropertyDescriptor Hierarchy::s_properties[6] = {
    {PropertyDescriptor::kSaved, Crc32::HashStringConst("LocalMatrix"), 0,
     PropertyDescriptor::MakeTypeWord(kTypeMatrix44),
     PropertyDescriptor::MakeLocation(offsetof(Hierarchy, m_localMatrix)), nullptr, nullptr, 0},
    {0, Crc32::HashStringConst("Owner"), Entity::kClassID, PropertyDescriptor::MakeTypeWord(kTypeObjectPtr),
     PropertyDescriptor::MakeLocation(offsetof(Hierarchy, m_owner)), nullptr, nullptr, 0},
    {PropertyDescriptor::kSaved, Crc32::HashStringConst("HierarchyConstraint"),
     Crc32::HashStringConst("HierarchyConstraint"), PropertyDescriptor::MakeTypeWord(kTypeEnum),
     PropertyDescriptor::MakeLocation(offsetof(Hierarchy, m_constraint)), nullptr, nullptr, 0},
    {0, Crc32::HashStringConst("Child"), Entity::kClassID, PropertyDescriptor::MakeTypeWord(kTypeObjectPtr),
     PropertyDescriptor::MakeLocation(offsetof(Hierarchy, m_child)), nullptr, nullptr, 0},
    {0, Crc32::HashStringConst("Sibling"), Entity::kClassID, PropertyDescriptor::MakeTypeWord(kTypeObjectPtr),
     PropertyDescriptor::MakeLocation(offsetof(Hierarchy, m_sibling)), nullptr, nullptr, 0},
    {PropertyDescriptor::kSaved | PropertyDescriptor::kNoStorage, Crc32::HashStringConst("Father"), 0,
     PropertyDescriptor::MakeTypeWord(kTypeS32), 0, nullptr, nullptr, 0},
};

constinit ClassDescriptor Hierarchy::s_classDescriptor = DescribeHierarchy();

void Hierarchy::RegisterClass() {
    ClassManager::RegisterEnum(&kConstraintEnum, false);
    ClassManager::RegisterClass(&s_classDescriptor);
}

void BoneHandle::CloneInto(BoneHandle* copy) const {
    Engine::Initializer::AssignHandle(&copy->skeleton, skeleton);
    copy->boneIndex = boneIndex;
}

HierarchyHandle* HierarchyHandle::Clone(HierarchyHandle* target) const {
    HierarchyHandle* copy = target;
    if (!copy) {
        void* memory = System::Memory::AllocateBlockAligned(sizeof(HierarchyHandle), alignof(HierarchyHandle));
        if (!memory)
            return nullptr;
        copy = new (memory) HierarchyHandle();
    }
    Engine::Initializer::RecordPointer(this, copy);
    copy->m_kind = m_kind;
    Engine::Initializer::AssignReference(&copy->m_parent, m_parent);
    m_bone.CloneInto(&copy->m_bone);
    return copy;
}

Hierarchy::Hierarchy() : m_localMatrix(*zefMatrix44::Identity()) {}

Hierarchy* Hierarchy::Construct(void* memory, ObjectID id) {
    if (id != 0 && memory)
        ObjectManager::Get()->AddCreatedObject(memory, id);
    if (!memory)
        return nullptr;
    return new (memory) Hierarchy();
}

Hierarchy* Hierarchy::Clone(Hierarchy* target) const {
    Hierarchy* copy = target;
    if (!copy) {
        void* memory = Engine::AllocateObjectStorage(sizeof(Hierarchy), alignof(Hierarchy));
        if (!memory)
            return nullptr;
        copy = new (memory) Hierarchy();
    }
    Engine::Initializer::RecordPointer(this, copy);
    copy->m_localMatrix = m_localMatrix;
    Engine::Initializer::RecordReference(reinterpret_cast<void**>(&copy->m_owner), m_owner, false);
    copy->m_constraint = m_constraint;
    m_father.Clone(&copy->m_father);
    return copy;
}

void Hierarchy::ApplyParentMatrix(const zefMatrix44& parent) {
    const zefMatrix44& current = m_owner->GetOwnWorldMatrix();
    zefMatrix44 world;
    bool moved = true;
    switch (m_constraint) {
    case HierarchyConstraint_ALL:
        zefMatrix44::Multiply(&world, parent, m_localMatrix); // L × P
        break;
    case HierarchyConstraint_POSITION: {
        zefMatrix44 full;
        zefMatrix44::Multiply(&full, parent, m_localMatrix);
        world = current;
        world.row[3] = full.row[3];
        break;
    }
    case HierarchyConstraint_ROTATION: {
        zefMatrix44::Multiply(&world, parent, m_localMatrix); // L × P
        world.row[3] = current.row[3];
        world.row[3].w = 1.0f;
        break;
    }
    case HierarchyConstraint_POSITION_FROM_CHILD: {
        // The local offset is taken in the owner's own frame.
        world = current;
        const zefVector4& l = m_localMatrix.row[3];
        zefVector4 t = parent.row[3];
        t = zefVector4::MulAdd(zefVector4::Splat(l.x), current.row[0], t);
        t = zefVector4::MulAdd(zefVector4::Splat(l.y), current.row[1], t);
        t = zefVector4::MulAdd(zefVector4::Splat(l.z), current.row[2], t);
        t.w = 1.0f;
        world.row[3] = t;
        break;
    }
    default:
        moved = false;
        break;
    }
    if (moved)
        m_owner->SetWorldMatrixDirect(world, true);
    const zefMatrix44& now = m_owner->GetOwnWorldMatrix();
    for (Entity* child = m_child; child;) {
        Hierarchy* node = child->GetHierarchy();
        if (!node)
            break;
        node->ApplyParentMatrix(now);
        child = node->m_sibling;
    }
}

const zefMatrix44& Hierarchy::GetWorldMatrix(Entity* owner) {
    Hierarchy* node = owner->GetHierarchy();
    if (node && node->m_father.GetKind() != HierarchyHandle::kKindNone) {
        if (Entity* parent = static_cast<Entity*>(node->m_father.GetParent().Get())) {
            const zefMatrix44& parentWorld = GetWorldMatrix(parent);
            node->ApplyParentMatrix(parentWorld);
        }
    }
    return owner->GetOwnWorldMatrix();
}
