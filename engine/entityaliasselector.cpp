#include "engine/entityaliasselector.h"

#include "engine/classfactory.h"
#include "engine/classmanager.h"
#include "engine/globalidset.h"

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
