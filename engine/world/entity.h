#pragma once
// An object placed in a world: a world transform that its components read and
// that its hierarchy node, when it has one, keeps up to date from the parent.

#include "engine/world/entitydescriptor.h"
#include "engine/object/managedobject.h"
#include "kestle/containers/smallarray.h"
#include "system/math/matrix44.h"
#include "system/math/quaternion.h"
#include "system/math/vector4.h"

class AIComponent;
class CharacterController;
class Component;
class EventListenerComponent;
class Hierarchy;
class World;

class alignas(16) Entity : public ManagedObject {
    KV_REFLECTED_CLASS(Entity)

public:
    Entity();

    // Brought up to date from the parent link when the entity has a hierarchy node.
    const zefMatrix44& GetWorldMatrix() const;
    // The stored world matrix as it stands, without any update.
    const zefMatrix44& GetOwnWorldMatrix() const { return m_worldMatrix; }
    void SetWorldMatrix(const zefMatrix44& matrix) { m_worldMatrix = matrix; }
    // Stores the matrix and marks the transform dirty; with notifyComponents each
    // component receives the new matrix.
    virtual void SetWorldMatrixDirect(const zefMatrix44& matrix, bool notifyComponents);
    bool IsTransformDirty() const { return m_transformDirty; }
    void ClearTransformDirty() { m_transformDirty = false; }
    // Translation of the world transform, w = 0.
    zefVector4 GetPosition() const;
    zefQuaternion GetRotation() const;

    Hierarchy* GetHierarchy() const { return m_hierarchy; }
    // Not owned.
    void SetHierarchy(Hierarchy* hierarchy) { m_hierarchy = hierarchy; }

    // Components are not owned here; adding one makes this entity its owner.
    bool AddComponent(Component* component);
    // The first component of the class or of a derived class, else null.
    Component* GetComponent(const ClassDescriptor* descriptor) const;
    uint32_t GetComponentCount() const { return m_components.GetSize(); }
    // The listener component, found through its index cached when it was added.
    EventListenerComponent* GetEventListenerComponent() const;
    // The first character controller among the components, else null.
    CharacterController* GetCharacterController() const;
    // The entity's AI component, null when none.
    AIComponent* GetAIComponent() const;

    // The world the entity lives in; null when in none. Not owned.
    World* GetWorld() const { return m_world; }
    void SetWorld(World* world) { m_world = world; }
    const EntityDescriptor& GetDescriptor() const { return m_descriptor; }
    void SetDescriptor(const EntityDescriptor& descriptor) { m_descriptor = descriptor; }

private:
    zefMatrix44 m_worldMatrix;
    Hierarchy* m_hierarchy = nullptr;
    SmallArray<Component*> m_components;
    World* m_world = nullptr;
    EntityDescriptor m_descriptor;
    bool m_transformDirty = false;
    int32_t m_eventListenerIndex = -1;
};
