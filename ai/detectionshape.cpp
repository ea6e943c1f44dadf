#include "ai/detectionshape.h"

#include "engine/physic/objectshape.h"
#include "engine/world/world.h"

DetectionShape::DetectionShape() : m_transform(*zefMatrix44::Identity()) {}

bool DetectionShape::Collect(World* world, AllCdPointCollector* collector) {
    if (world == nullptr || world->GetPhysicWorld() == nullptr)
        return false;
    ManagedObject* bound = m_owned.Get();
    if (bound == nullptr || !bound->IsKindOf(ObjectShape::GetStaticClassDescriptor()))
        return false;
    const auto* shape = static_cast<const ObjectShape*>(bound);
    if (shape->GetKitShape() == nullptr)
        return false;
    m_query.SetShape(shape);
    m_query.SetTransform(m_transform);
    m_query.GetClosestPoints(world, collector);
    return true;
}
