#include "engine/world/entityaliasselector.h"

#include "engine/object/classfactory.h"
#include "engine/object/classmanager.h"
#include "engine/object/globalidset.h"

constinit ClassDescriptor EntityAliasSelector::s_classDescriptor =
    Engine::DescribeValueClass<EntityAliasSelector>("EntityAliasSelector");

void EntityAliasSelector::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

int32_t EntityAliasSelector::GetKey() const {
    const GlobalIdSet* set = GlobalIdSet::Get();
    return set && set->Contains(entity.GetObjectID()) ? 1 : firstValue;
}

bool EntityAliasSelector::Matches(const EntityAliasSelector& other) const {
    return entity.GetObjectID() == other.entity.GetObjectID() && GetKey() == other.GetKey() &&
           secondValue == other.secondValue;
}
