#include "ai/aicomponent.h"

#include "ai/entityai.h"
#include "engine/object/classfactory.h"
#include "engine/object/classmanager.h"
#include "engine/world/entity.h"
#include "engine/object/handle.h"

constinit ClassDescriptor AIComponent::s_classDescriptor =
    Engine::DescribeClass<AIComponent>("AIComponent", Component::kClassID);

void AIComponent::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

namespace Ai {

Statechart* GetEntityAI(const Entity* entity) {
    const AIComponent* component = entity ? entity->GetAIComponent() : nullptr;
    return component ? component->GetAI() : nullptr;
}

Statechart* GetEntityAIFromHandle(const Handle& handle) {
    ManagedObject* object = handle.Get();
    if (!object || !object->IsKindOf(Entity::GetStaticClassDescriptor()))
        return nullptr;
    return GetEntityAI(static_cast<const Entity*>(object));
}

} // namespace Ai
