#pragma once
// An object placed in a world: a world transform that its components read and
// that its hierarchy node, when it has one, keeps up to date from the parent.

#include "engine/world/entitydescriptor.h"
#include "engine/world/hierarchy.h"
#include "engine/object/managedobject.h"
#include "kestle/containers/smallarray.h"
#include "system/math/matrix44.h"
#include "system/math/quaternion.h"
#include "system/math/vector4.h"

#include <atomic>
#include <cstdint>

class AIComponent;
class CharacterController;
class Component;
class EventListenerComponent;
class Hierarchy;
class World;
struct CullingParameters;

class alignas(16) Entity : public ManagedObject {
    KV_REFLECTED_CLASS(Entity)

public:
    Entity();
    ~Entity() override = default;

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

    // Joins the world: listed in its entity array, each component put into the update
    // lists it names and told. False when already in a world.
    virtual bool AddToWorld(World* world, bool unused1 = false, bool unused2 = false);
    virtual bool RemoveFromWorld(World* world, bool unused1 = false, bool unused2 = false);

    // Add posts minus remove posts not yet executed (changed at post time).
    std::atomic<int32_t>& GetPendingAdds() { return m_pendingAdds; }
    int32_t GetPendingAddCount() const { return m_pendingAdds.load(std::memory_order_acquire); }
    // When set, queued adds and removes go through regardless of the pending-add count.
    int32_t GetGuardWord() const { return m_guardWord; }
    void SetGuardWord(int32_t value) { m_guardWord = value; }
    uint16_t GetSubArea() const { return m_subArea; }
    void SetSubArea(uint16_t subArea) { m_subArea = subArea; }

    // The parent link, with the local matrix when given, and its value word.
    virtual void SetParentLink(HierarchyConstraint link, const zefMatrix44* localMatrix, int32_t value);
    HierarchyConstraint GetParentLink() const { return m_parentLink; }
    const zefMatrix44& GetLocalMatrix() const { return m_localMatrix; }
    int32_t GetParentLinkValue() const { return m_parentLinkValue; }

    // Visibility (the position inside the frustum) and size culling from the block.
    virtual void UpdateCullingFlags(const CullingParameters* parameters);
    bool IsVisible() const { return m_visible; }
    bool IsSizeCulled() const { return m_sizeCulled; }
    uint8_t GetCullingLayer() const { return m_cullingLayer; }
    void SetCullingLayer(uint8_t layer) { m_cullingLayer = uint8_t(layer & 7); }
    // The radius size culling weighs against the camera distance.
    void SetCullingRadius(float radius) { m_cullingRadius = radius; }

private:
    zefMatrix44 m_worldMatrix;
    Hierarchy* m_hierarchy = nullptr;
    SmallArray<Component*> m_components;
    World* m_world = nullptr;
    EntityDescriptor m_descriptor;
    bool m_transformDirty = false;
    int32_t m_eventListenerIndex = -1;
    std::atomic<int32_t> m_pendingAdds{0};
    int32_t m_guardWord = 0;
    uint16_t m_subArea = 0xffff;
    uint8_t m_cullingLayer = 0;
    bool m_visible = true;
    bool m_sizeCulled = false;
    float m_cullingRadius = 1.0f;
    HierarchyConstraint m_parentLink = HierarchyConstraint_ALL;
    zefMatrix44 m_localMatrix;
    int32_t m_parentLinkValue = 0;
};
