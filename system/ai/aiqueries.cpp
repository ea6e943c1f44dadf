#include "system/ai/aiqueries.h"

#include "ai/abstractaientitygroup.h"
#include "ai/entityai.h"
#include "engine/world/entity.h"
#include "engine/object/handle.h"
#include "engine/statechart/statechart.h"
#include "system/ai/aientitypointer.h"
#include "system/math/vector4.h"

namespace Ai {

Object* QueryEntityAIObject(const Handle& entity) {
    Statechart* ai = GetEntityAIFromHandle(entity);
    if (!ai)
        return nullptr;
    Object* result = nullptr;
    ai->SendEvent_7258e8a5(&result);
    return result;
}

} // namespace Ai

void AIEntityPointer::AssignIfAI(Entity* entity) {
    if (entity && entity->GetAIComponent() && Ai::GetEntityAI(entity))
        m_entity = entity;
}

// The group's member queries.

const Handle* AbstractAIEntityGroup::GetFirstLiveMember() const {
    for (const Handle& member : m_members)
        if (member.Get())
            return &member;
    return nullptr;
}

void AbstractAIEntityGroup::GetMembersCentroid(zefVector4* out) const {
    zefVector4 sum = zefVector4::Zero();
    uint32_t count = 0;
    for (const Handle& member : m_members) {
        ManagedObject* object = member.Get();
        if (!object || !object->IsKindOf(Entity::GetStaticClassDescriptor()))
            continue;
        zefVector4 position = static_cast<const Entity*>(object)->GetPosition();
        position.w = 0.0f;
        sum = zefVector4::Add(sum, position);
        ++count;
    }
    if (count != 0) {
        const float n = float(count);
        sum = zefVector4::Set(sum.x / n, sum.y / n, sum.z / n, sum.w / n);
    }
    *out = sum;
}
