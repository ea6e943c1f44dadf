#include "engine/object/clonemap.h"

#include "engine/object/classdescriptor.h"
#include "engine/object/classmanager.h"
#include "engine/object/handle.h"
#include "engine/object/handlemanager.h"
#include "engine/object/initializer.h"
#include "engine/object/managedobject.h"
#include "engine/object/propertydescriptor.h"

ManagedObject* CloneMap::BoundObject(const HandleContainer* container) {
    return container->IsPublished() ? container->ReadRaw() : nullptr;
}

HandleContainer* CloneMap::FindOrClone(ManagedObject* object) {
    if (!object)
        return HandleValue::AddBinding(HandleValue::NullContainer());
    // The last matching pair decides.
    ManagedObject* found = nullptr;
    for (uint32_t i = 0; i < m_pairs.GetSize(); ++i)
        if (BoundObject(m_pairs[i].source) == object)
            found = BoundObject(m_pairs[i].copy);
    HandleManager* handles = HandleManager::Get();
    if (found)
        return handles->AcquireContainerBinding(0, found);

    // References among the objects cloned together end at their copies when
    // the context closes.
    ManagedObject* copy = nullptr;
    if (Engine::Initializer::PushContext(0, 0)) {
        copy = static_cast<ManagedObject*>(object->Clone(nullptr));
        Engine::Initializer::PopContext();
    }
    if (!copy)
        return HandleValue::AddBinding(HandleValue::NullContainer());
    HandleContainer* answer = handles->AcquireContainerBinding(0, copy);
    answer->SetBits(HandleContainer::kInstanceCopy);
    HandleContainer* source = handles->AcquireContainerBinding(0, object);
    Add(ClonePair{source, answer});
    HandleValue::ReleaseBinding(source);
    return answer;
}

void CloneMap::Add(const ClonePair& pair) {
    const ClonePair held{HandleValue::AddBinding(pair.source), HandleValue::AddBinding(pair.copy)};
    const uint32_t before = m_pairs.GetSize();
    if (m_pairs.PushBack(held) == before) {
        // No room: the pair is not kept, so neither are its bindings.
        HandleValue::ReleaseBinding(held.copy);
        HandleValue::ReleaseBinding(held.source);
    }
}

void CloneMap::Clear() {
    // Copied out first: a release may end an object whose detach clears
    // another map, never this one, but the array must not change under the walk.
    const uint32_t count = m_pairs.GetSize();
    for (uint32_t i = 0; i < count; ++i) {
        const ClonePair pair = m_pairs[i];
        HandleValue::ReleaseBinding(pair.copy);
        HandleValue::ReleaseBinding(pair.source);
    }
    m_pairs.ForceSize(0);
}

namespace {

// True when a member of the class belongs to the kind being replaced.
bool ReplaceOfBaseKind(const ClassDescriptor* declared, const ClassDescriptor* base, ClassID baseClassID) {
    if (!declared)
        return false;
    if (base)
        return declared->treeEntry >= base->treeEntry && declared->treeExit <= base->treeExit;
    return declared->classID == baseClassID;
}

// Writes the replacement into one slot of the given kind.
void ReplaceAssignObject(uint32_t type, void* slot, ManagedObject* replacement) {
    switch (type) {
    case kTypeHandle:
    case kTypeSloppyHandle:
        *static_cast<Handle*>(slot) = replacement ? Handle(replacement) : Handle();
        break;
    case kTypeReference:
        *static_cast<Reference*>(slot) = replacement ? Reference(replacement) : Reference();
        break;
    case kTypeObjectPtr:
    case kTypeBaseObjectPtr:
        *static_cast<ManagedObject**>(slot) = replacement;
        break;
    default:
        // An embedded object cannot be made to stand for another one.
        break;
    }
}

bool ReplaceIsSingleObject(uint32_t type) {
    return (type >= kTypeHandle && type <= kTypeBaseObject) || type == kTypeReference || type == kTypeSloppyHandle;
}

// The class of an object found in a member; embedded value classes have no virtual table.
const ClassDescriptor* ReplaceHeldClass(const PropertyDescriptor& property, void* held) {
    const uint32_t type = property.GetValueType();
    if (type == kTypeBaseObject) {
        ClassDescriptor* declared = ClassManager::FindClass(property.valueClassID);
        if (declared && declared->IsValueClass())
            return declared;
    }
    return static_cast<Object*>(held)->GetClassDescriptor();
}

void ReplaceInObject(void* object, const ClassDescriptor* cls, ManagedObject* target, ManagedObject* replacement,
               const ClassDescriptor* base, ClassID baseClassID, uint32_t depth);

void ReplaceRecurse(void* held, const ClassDescriptor* heldClass, ManagedObject* target, ManagedObject* replacement,
             const ClassDescriptor* base, ClassID baseClassID, uint32_t depth) {
    // Owned objects form a tree; the bound only guards against a corrupt one.
    constexpr uint32_t kMaxDepth = 256;
    if (heldClass && depth < kMaxDepth)
        ReplaceInObject(held, heldClass, target, replacement, base, baseClassID, depth + 1);
}

void ReplaceInObject(void* object, const ClassDescriptor* cls, ManagedObject* target, ManagedObject* replacement,
               const ClassDescriptor* base, ClassID baseClassID, uint32_t depth) {
    for (const ClassDescriptor* c = cls; c; c = c->baseClassID > ClassDescriptor::kValueClass
                                                   ? ClassManager::FindClass(c->baseClassID)
                                                   : nullptr) {
        for (uint32_t i = 0; i < c->propertyCount; ++i) {
            const PropertyDescriptor& property = c->properties[i];
            const uint32_t type = property.GetType();
            if (property.IsBitField() || (property.flags & PropertyDescriptor::kNoStorage))
                continue;
            if (ReplaceIsSingleObject(type)) {
                void* held = property.GetValueAddress(object);
                if (ReplaceOfBaseKind(ClassManager::FindClass(property.valueClassID), base, baseClassID)) {
                    if (held && held == target)
                        ReplaceAssignObject(type, property.GetRawAddress(object), replacement);
                } else if (held && property.OwnsObjects()) {
                    ReplaceRecurse(held, ReplaceHeldClass(property, held), target, replacement, base, baseClassID, depth);
                }
                continue;
            }
            if (!PropertyTypeTable::IsArrayKind(type))
                continue;
            const uint32_t elementType = property.GetElementTypeField();
            if (!ReplaceIsSingleObject(elementType))
                continue;
            const uint32_t count = property.GetArrayCount(object);
            for (uint32_t j = 0; j < count; ++j) {
                void* held = property.GetElementObject(object, j);
                if (!held)
                    continue;
                const ClassDescriptor* heldClass = ReplaceHeldClass(property, held);
                if (ReplaceOfBaseKind(heldClass, base, baseClassID)) {
                    if (held == target)
                        ReplaceAssignObject(elementType, property.GetElementAddress(object, j), replacement);
                } else if (property.OwnsObjects()) {
                    ReplaceRecurse(held, heldClass, target, replacement, base, baseClassID, depth);
                }
            }
        }
    }
}

} // namespace

void ReplaceReferences(void* object, ClassID classID, ManagedObject* target, ManagedObject* replacement,
                       ClassID baseClassID) {
    const ClassDescriptor* cls = ClassManager::FindClass(classID);
    if (!cls || !object)
        return;
    ReplaceInObject(object, cls, target, replacement, ClassManager::FindClass(baseClassID), baseClassID, 0);
}
